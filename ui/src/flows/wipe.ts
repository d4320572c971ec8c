// Wiping the session: the header's button, the keyboard, the tour, and the
// back end's own "vault-cleared" event that answers every wipe.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { uiStore } from "../store/store";
import type { TourOptions } from "../store/store";

// The back end answers every wipe with a "vault-cleared" event, which ends the
// tour; a wipe the tour asks for itself (keepTour) must not end it. Each such
// wipe is counted until its event arrives.
let tourWipesPending = 0;

/** True when a "vault-cleared" event answers a wipe that keeps the tour. */
export function takeTourWipe(): boolean {
  if (tourWipesPending === 0) return false;
  tourWipesPending--;
  return true;
}

/** Forgets wipes whose event never came; the tour calls it when it starts and ends. */
export function resetTourWipes(): void {
  tourWipesPending = 0;
}

/** The back end wiped the session (its own timer, or a wipe the page asked for). */
export function vaultClearedFlow(): void {
  uiStore.getState().clearLocalSession({ keepTour: takeTourWipe() });
}

export async function clearSessionFlow(options?: TourOptions): Promise<boolean> {
  const keep = options?.keepTour === true;
  if (keep) tourWipesPending++;
  try {
    await backend.clearMemory();
    uiStore.getState().clearLocalSession(options);
    return true;
  } catch (reason) {
    if (keep) tourWipesPending = Math.max(0, tourWipesPending - 1);
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
}

/** The header's "Wipe Session": the back end starts a new empty session. */
export async function wipeSessionFlow(): Promise<void> {
  try {
    await backend.createOrWipeSession();
    uiStore.getState().clearLocalSession();
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
  }
}

/** The keyboard's wipe; a failure is ignored. */
export function shortcutWipeFlow(): Promise<void> {
  return backend
    .clearMemory()
    .then(() => uiStore.getState().clearLocalSession())
    .catch(() => undefined);
}
