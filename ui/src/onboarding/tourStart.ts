// Starting the guided tour: a document the user had loaded is wiped first
// (the tour keeps running through that wipe), then the tour opens at step 1.
import { clearSessionFlow, resetTourWipes } from "../store/flows";
import { uiStore } from "../store/store";

export async function startTourFlow(): Promise<void> {
  resetTourWipes();
  if (uiStore.getState().originalText !== "") await clearSessionFlow({ keepTour: true });
  const ui = uiStore.getState();
  ui.setTourLoadedSample(false);
  ui.startTour();
}
