// Scrub and clear flows shared by several screens, the hotkey event and drops.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { textsFor } from "../texts";
import type { ScrubSessionResponse } from "../types";
import {
  baseName,
  CLIPBOARD_SOURCE_NAME,
  DROP_UNSUPPORTED_MESSAGE,
  firstDroppablePath,
  PASTED_SOURCE_NAME,
  readyToast,
} from "./rules";
import { uiStore } from "./store";
import type { TourOptions } from "./store";

async function runScrub(scrub: () => Promise<ScrubSessionResponse>, name: string, file?: string): Promise<boolean> {
  const ui = uiStore.getState();
  ui.setScrubStage("received");
  ui.setScrubbing(true);
  ui.setError(null);
  ui.setConfirmationToast(null);
  try {
    const response = await scrub();
    const now = uiStore.getState();
    now.setSession(response, name, file === undefined ? undefined : { file });
    now.setConfirmationToast(readyToast(response, textsFor(now.appStatus?.settings.language)));
    return true;
  } catch (reason) {
    // A failed scrub may have emptied the back end's document slots, so the
    // page no longer counts on the file (no burn-in offered on a guess).
    uiStore.getState().setSourceFile(null);
    uiStore.getState().setError(rejectionText(reason));
    return false;
  } finally {
    uiStore.getState().setScrubbing(false);
  }
}

export function scrubClipboardFlow(): Promise<boolean> {
  return runScrub(() => backend.scrubClipboard(), CLIPBOARD_SOURCE_NAME);
}

export function scrubFileFlow(path: string): Promise<boolean> {
  return runScrub(() => backend.scrubFile(path), baseName(path), path);
}

export async function pickAndScrubFlow(): Promise<boolean> {
  let path: string | null;
  try {
    path = await backend.pickInputFile();
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
  return path === null ? false : scrubFileFlow(path);
}

export async function scrubTextFlow(text: string): Promise<boolean> {
  if (text.trim() === "") return false;
  return runScrub(() => backend.scrubText(text), PASTED_SOURCE_NAME);
}

// The back end answers every wipe with a "vault-cleared" event, which ends the
// tour; a wipe the tour asks for itself (keepTour) must not end it. Each such
// wipe is counted until its event arrives.
let tourWipesPending = 0;

/** True when a "vault-cleared" event answers a wipe that keeps the tour. */
export function takeTourWipe(): boolean {
  if (tourWipesPending === 0) return false;
  tourWipesPending--;
  return true;
}

/** Forgets wipes whose event never came; the tour calls it when it starts and ends. */
export function resetTourWipes(): void {
  tourWipesPending = 0;
}

export async function clearSessionFlow(options?: TourOptions): Promise<boolean> {
  const keep = options?.keepTour === true;
  if (keep) tourWipesPending++;
  try {
    await backend.clearMemory();
    uiStore.getState().clearLocalSession(options);
    return true;
  } catch (reason) {
    if (keep) tourWipesPending = Math.max(0, tourWipesPending - 1);
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
}

/** A drop on the window: the first supported file is scrubbed. */
export function dropFlow(paths: readonly string[]): Promise<boolean> {
  const path = firstDroppablePath(paths);
  if (path === null) {
    uiStore.getState().setError(DROP_UNSUPPORTED_MESSAGE);
    return Promise.resolve(false);
  }
  return scrubFileFlow(path);
}
