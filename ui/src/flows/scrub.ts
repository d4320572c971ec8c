// Scrubs started by the user: the clipboard (button and global hotkey), a
// picked or dropped file, typed text. Each shows the scrub overlay, loads the
// answer as the new session and says so in the toast; a failure goes to the
// error strip.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import {
  baseName,
  CLIPBOARD_SOURCE_NAME,
  DROP_UNSUPPORTED_MESSAGE,
  firstDroppablePath,
  PASTED_SOURCE_NAME,
  readyToast,
} from "../store/rules";
import { uiStore } from "../store/store";
import { textsFor } from "../texts";
import type { ScrubSessionResponse } from "../types";

/**
 * Runs a scrub under the scrub overlay and applies its answer before the
 * overlay goes. A failed scrub may have emptied the back end's document
 * slots, so the page no longer counts on the file (no burn-in offered on a
 * guess); the failure is passed on.
 */
export async function underScrubOverlay(
  scrub: () => Promise<ScrubSessionResponse>,
  apply: (response: ScrubSessionResponse) => void,
): Promise<void> {
  const ui = uiStore.getState();
  ui.setScrubStage("received");
  ui.setScrubbing(true);
  try {
    apply(await scrub());
  } catch (reason) {
    uiStore.getState().setSourceFile(null);
    throw reason;
  } finally {
    uiStore.getState().setScrubbing(false);
  }
}

async function runScrub(scrub: () => Promise<ScrubSessionResponse>, name: string, file?: string): Promise<boolean> {
  const start = () => {
    uiStore.getState().setError(null);
    uiStore.getState().setConfirmationToast(null);
    return scrub();
  };
  const load = (response: ScrubSessionResponse) => {
    const now = uiStore.getState();
    now.setSession(response, name, file === undefined ? undefined : { file });
    now.setConfirmationToast(readyToast(response, textsFor(now.appStatus?.settings.language)));
  };
  try {
    await underScrubOverlay(start, load);
    return true;
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return false;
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

/** A drop on the window: the first supported file is scrubbed. */
export function dropFlow(paths: readonly string[]): Promise<boolean> {
  const path = firstDroppablePath(paths);
  if (path === null) {
    uiStore.getState().setError(DROP_UNSUPPORTED_MESSAGE);
    return Promise.resolve(false);
  }
  return scrubFileFlow(path);
}
