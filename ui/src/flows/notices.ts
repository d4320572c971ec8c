// The licence notices of the settings dialog: fetched once per page load and
// kept across openings; a failed load is retried on the next opening.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { uiStore } from "../store/store";

/** Loads the notices unless they are loaded or loading; `onFailure` closes the notices view. */
export async function loadNoticesFlow(onFailure: () => void): Promise<void> {
  const state = uiStore.getState();
  if (state.noticesText !== null || state.noticesLoading) return;
  uiStore.setState({ noticesLoading: true });
  try {
    const text = await backend.getThirdPartyLicenses();
    uiStore.setState({ noticesText: text, noticesLoading: false });
  } catch (reason) {
    uiStore.setState({ noticesLoading: false });
    uiStore.getState().setError(rejectionText(reason));
    onFailure();
  }
}
