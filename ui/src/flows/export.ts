// Saves and exports of the reviewed text through the back end: the AI Safe
// bar's saves and the Share Safe export with its leak audit.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { uiStore } from "../store/store";
import { fill, textsFor } from "../texts";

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
