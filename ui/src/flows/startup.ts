// What the page asks the back end for when it starts: the status (a failure
// is kept for the error strip), the packs and the OCR languages (failures
// ignored; the screens fall back to their own lists).
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { uiStore } from "../store/store";

export function startupFlow(): void {
  backend.getAppStatus().then(
    (status) => uiStore.getState().setAppStatus(status),
    (reason) => uiStore.getState().setError(rejectionText(reason)),
  );
  backend.listPacks().then((packs) => uiStore.getState().setAvailablePacks(packs), () => undefined);
  backend.listOcrLanguages().then((langs) => uiStore.getState().setOcrLanguages(langs), () => undefined);
}
