// The page's one store, put together from its slices (slices/). Components
// read single keys through useUi(selector); the back-end sequences that fill
// it are the flows (../flows). The pack, preset and automatic mode every
// action shows come from one rule (packRule.ts).
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { createDialogsSlice, DIALOGS_INITIAL } from "./slices/dialogs";
import { createFeedbackSlice, FEEDBACK_INITIAL } from "./slices/feedback";
import { createSessionSlice, SESSION_INITIAL } from "./slices/session";
import { createStatusSlice, STATUS_INITIAL } from "./slices/status";
import { createTourSlice, TOUR_INITIAL } from "./slices/tour";
import { createWorkspaceSlice, WORKSPACE_INITIAL } from "./slices/workspace";
import type { UiData, UiState } from "./state";

export type { UiActions, UiData, UiState } from "./state";
export type { ScrubMeta } from "./slices/feedback";
export type { SessionOptions } from "./slices/session";
export type { TourOptions } from "./slices/tour";
export { TOAST_MS } from "./slices/feedback";

export const INITIAL_DATA: UiData = {
  ...STATUS_INITIAL,
  ...SESSION_INITIAL,
  ...WORKSPACE_INITIAL,
  ...FEEDBACK_INITIAL,
  ...DIALOGS_INITIAL,
  ...TOUR_INITIAL,
};

export function createUiStore() {
  return createStore<UiState>()((...a) => ({
    ...createStatusSlice(...a),
    ...createSessionSlice(...a),
    ...createWorkspaceSlice(...a),
    ...createFeedbackSlice(...a),
    ...createDialogsSlice(...a),
    ...createTourSlice(...a),
  }));
}

export type UiStore = ReturnType<typeof createUiStore>;

/** The page's store. */
export const uiStore: UiStore = createUiStore();

export function useUi<T>(selector: (state: UiState) => T): T {
  return useStore(uiStore, selector);
}

/** Back to the first-load state (tests). */
export function resetUiStore(): void {
  uiStore.getState().setConfirmationToast(null);
  uiStore.setState({ ...INITIAL_DATA });
}
