// The shape of the page's one store: the union of its slices. Each slice
// (slices/) owns its keys and the actions that set them; an action may read
// the whole state and set keys of other slices where one event touches them
// all (a new session, a wipe).
import type { StateCreator } from "zustand";
import type { DialogsActions, DialogsData } from "./slices/dialogs";
import type { FeedbackActions, FeedbackData } from "./slices/feedback";
import type { SessionActions, SessionData } from "./slices/session";
import type { StatusActions, StatusData } from "./slices/status";
import type { TourActions, TourData } from "./slices/tour";
import type { WorkspaceActions, WorkspaceData } from "./slices/workspace";

export type UiData = StatusData & SessionData & WorkspaceData & FeedbackData & DialogsData & TourData;
export type UiActions = StatusActions &
  SessionActions &
  WorkspaceActions &
  FeedbackActions &
  DialogsActions &
  TourActions;
export type UiState = UiData & UiActions;

/** A slice's part of the store, built with the store's whole set and get. */
export type SliceCreator<T> = StateCreator<UiState, [], [], T>;
