// The restore view: an AI answer's placeholders back to the original values,
// and the restored text saved or copied.
import { backend } from "../backend";
import { host } from "../host";
import { rejectionText } from "../host/host";
import { uiStore } from "../store/store";

export async function restoreFlow(): Promise<void> {
  const input = uiStore.getState().restoreInput;
  if (input.trim() === "") return;
  try {
    uiStore.getState().setRestoreResult(await backend.restoreResponse(input));
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
  }
}

/** True when a file was written (false: cancelled or failed, the failure in the error strip). */
export async function saveRestoredFlow(restored: string, format: string): Promise<boolean> {
  try {
    return (await backend.exportRestoredDocument(restored, format)) !== null;
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
}

/** True when the restored text is on the clipboard. */
export async function copyRestoredFlow(restored: string): Promise<boolean> {
  try {
    await host().writeClipboardText(restored);
    return true;
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
}
