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

async function runScrub(scrub: () => Promise<ScrubSessionResponse>, name: string): Promise<boolean> {
  const ui = uiStore.getState();
  ui.setScrubStage("received");
  ui.setScrubbing(true);
  ui.setError(null);
  ui.setConfirmationToast(null);
  try {
    const response = await scrub();
    const now = uiStore.getState();
    now.setSession(response, name);
    now.setConfirmationToast(readyToast(response, textsFor(now.appStatus?.settings.language)));
    return true;
  } catch (reason) {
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
  return runScrub(() => backend.scrubFile(path), baseName(path));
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

export async function clearSessionFlow(options?: TourOptions): Promise<boolean> {
  try {
    await backend.clearMemory();
    uiStore.getState().clearLocalSession(options);
    return true;
  } catch (reason) {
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
