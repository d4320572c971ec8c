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

/** A drop on the window: the first supported file is scrubbed. */
export function dropFlow(paths: readonly string[]): Promise<boolean> {
  const path = firstDroppablePath(paths);
  if (path === null) {
    uiStore.getState().setError(DROP_UNSUPPORTED_MESSAGE);
    return Promise.resolve(false);
  }
  return scrubFileFlow(path);
}
