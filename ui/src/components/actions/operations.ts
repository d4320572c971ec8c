// What the action bar does with the reviewed text: the copies for an AI
// assistant (with the instruction to keep the placeholders), opening an AI
// web app after the copy, and the saves and exports through the back end.
import { backend } from "../../backend";
import { host } from "../../host";
import { rejectionText } from "../../host/host";
import { isMacPlatform, isValidAiUrl } from "../../store/rules";
import { uiStore } from "../../store/store";
import { fill, textsFor } from "../../texts";
import type { AiShortcut, AppSettings } from "../../types";

export const AI_INSTRUCTION =
  "[SYSTEM INSTRUCTION: The text below uses privacy placeholders such as [PERSON_1], [ORG_1], [IBAN_1]. " +
  "Preserve every bracketed placeholder verbatim in your response; do not alter, translate, or invent new " +
  "placeholder numbers.]";

export const COPIED_MS = 2000;
export const SAVED_MS = 2500;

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

export function usableAiShortcuts(settings: AppSettings | undefined): AiShortcut[] {
  if (!settings || settings.showAiShortcuts === false || !Array.isArray(settings.aiShortcuts)) return [];
  return settings.aiShortcuts.filter((s) => s.enabled && s.name.trim() !== "" && isValidAiUrl(s.url));
}

/** The host name of a shortcut's URL, or the URL as typed when it does not parse. */
export function shortcutHost(url: string): string {
  try {
    return new URL(url.trim()).hostname || url;
  } catch {
    return url;
  }
}

let copiedTimer: ReturnType<typeof setTimeout> | null = null;

function showCopied(): void {
  const ui = uiStore.getState();
  ui.setCopiedFeedback(true);
  if (ui.workflowMode === "ai_safe") ui.setHasCopiedForAi(true);
  if (copiedTimer !== null) clearTimeout(copiedTimer);
  copiedTimer = setTimeout(() => {
    copiedTimer = null;
    uiStore.getState().setCopiedFeedback(false);
  }, COPIED_MS);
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

export type SaveChoice = "pdf" | "docx" | "txt";

const SAVES: Record<SaveChoice, { run: () => Promise<number | null>; label: string }> = {
  pdf: { run: () => backend.exportCleanPdf(), label: "PDF" },
  docx: { run: () => backend.exportCleanDocx(), label: "Word (.docx)" },
  txt: { run: () => backend.exportCleanTextFile(), label: "Text (.txt)" },
};

/** A save of the clean text; true when a file was written (false: cancelled or failed). */
export async function saveClean(choice: SaveChoice): Promise<boolean> {
  const { run, label } = SAVES[choice];
  let written: number | null;
  try {
    written = await run();
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
  if (written === null) return false;
  const texts = textsFor(uiStore.getState().appStatus?.settings.language);
  uiStore.getState().setConfirmationToast(fill(texts.bottomBar.savedSafeToast, { format: label }));
  return true;
}

export type ExportFormat = "burn_in" | "clean_text" | "docx" | "txt";

export const EXPORT_FORMATS: { value: ExportFormat; label: string }[] = [
  { value: "burn_in", label: "Burn-in PDF" },
  { value: "clean_text", label: "Clean Text PDF" },
  { value: "docx", label: "Redacted DOCX" },
  { value: "txt", label: "Plain Text (.txt)" },
];

/** The Share Safe export; true when a file was written. A failed audit stores no report. */
export async function exportShareSafe(format: ExportFormat): Promise<boolean> {
  try {
    if (format === "docx") return (await backend.exportCleanDocx()) !== null;
    if (format === "txt") return (await backend.exportCleanTextFile()) !== null;
    const answer = await backend.exportRedactedPdf(format, 200);
    if (answer === null) return false;
    if (answer.audit) uiStore.getState().setLeakAuditReport(answer.audit);
    return true;
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
}
