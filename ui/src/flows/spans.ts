// Edits of the findings in the original text: a finding switched off or on
// again, a selection of missed text added as a finding.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { uiStore } from "../store/store";
import type { AddManualSpanRequest } from "../types";

export async function toggleSpanFlow(spanId: string): Promise<void> {
  try {
    uiStore.getState().applySpanUpdate(await backend.toggleSpan(spanId));
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
  }
}

/** True when the finding was added; a failure is in the error strip. */
export async function addManualSpanFlow(req: AddManualSpanRequest): Promise<boolean> {
  try {
    uiStore.getState().applySpanUpdate(await backend.addManualSpan(req));
    return true;
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
}
