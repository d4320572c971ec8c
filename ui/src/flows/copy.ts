// Copies of the reviewed text: for an AI assistant (with the instruction to
// keep the placeholders), before opening an AI web app, and the keyboard's
// plain copy through the back end.
import { backend } from "../backend";
import { host } from "../host";
import { rejectionText } from "../host/host";
import { isMacPlatform, isValidAiUrl } from "../store/rules";
import { uiStore } from "../store/store";
import { fill, textsFor } from "../texts";
import type { AiShortcut } from "../types";

export const AI_INSTRUCTION =
  "[SYSTEM INSTRUCTION: The text below uses privacy placeholders such as [PERSON_1], [ORG_1], [IBAN_1]. " +
  "Preserve every bracketed placeholder verbatim in your response; do not alter, translate, or invent new " +
  "placeholder numbers.]";

/** How long the copy buttons show their copied state. */
export const COPIED_MS = 2000;
/** The same after the keyboard's copy. */
export const COPIED_FEEDBACK_MS = 2200;

export function withAiInstruction(text: string, on: boolean): string {
  return on ? `${AI_INSTRUCTION}\n\n${text}` : text;
}

/** The host's clipboard; the browser's own when the host's write fails and it has one. */
export async function copyText(text: string): Promise<void> {
  try {
    await host().writeClipboardText(text);
  } catch (reason) {
    const browser = globalThis.navigator?.clipboard;
    if (!browser?.writeText) throw reason;
    await browser.writeText(text);
  }
}

/** A timer that switches the copied state off again; each copy restarts its own. */
function copiedFlasher(ms: number): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return () => {
    uiStore.getState().setCopiedFeedback(true);
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      uiStore.getState().setCopiedFeedback(false);
    }, ms);
  };
}

const flashButtonCopy = copiedFlasher(COPIED_MS);
const flashShortcutCopy = copiedFlasher(COPIED_FEEDBACK_MS);

function showCopied(): void {
  flashButtonCopy();
  if (uiStore.getState().workflowMode === "ai_safe") uiStore.getState().setHasCopiedForAi(true);
}

/** The copy buttons: the page's own copy with the instruction, else the back end's plain one. */
export async function copyForAi(): Promise<void> {
  const ui = uiStore.getState();
  try {
    if (ui.workflowMode === "ai_safe" && ui.promptGuardEnabled) {
      await copyText(withAiInstruction(ui.cleanText, true));
    } else {
      await backend.copyCleanText();
    }
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return;
  }
  showCopied();
}

export async function copyAndOpenAi(shortcut: AiShortcut): Promise<void> {
  const ui = uiStore.getState();
  if (ui.cleanText === "") return;
  const texts = textsFor(ui.appStatus?.settings.language);
  const name = shortcut.name.trim() || "AI";
  const url = shortcut.url.trim();
  try {
    await copyText(withAiInstruction(ui.cleanText, ui.promptGuardEnabled));
  } catch (reason) {
    ui.setError(rejectionText(reason));
    return;
  }
  showCopied();
  if (!isValidAiUrl(url)) {
    ui.setError(fill(texts.copiedButOpenFailed, { name, error: texts.settingsModal.aiUrlInvalid }));
    return;
  }
  try {
    await host().openUrl(url);
  } catch (reason) {
    uiStore.getState().setError(fill(texts.copiedButOpenFailed, { name, error: rejectionText(reason) }));
    return;
  }
  uiStore
    .getState()
    .setConfirmationToast(fill(isMacPlatform() ? texts.copiedOpenToastMac : texts.copiedOpenToastOther, { name }));
}

/** Command/Control+Shift+C: the back end's plain copy; a failure is ignored. */
export function shortcutCopyFlow(): Promise<void> {
  return backend
    .copyCleanText()
    .then(flashShortcutCopy)
    .catch(() => undefined);
}
