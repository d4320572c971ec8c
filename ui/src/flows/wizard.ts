// The setup wizard's finish and its optional model: one settings write with
// the wizard's answers (the shared save flow), then the wizard closes and,
// when asked, the guided tour starts.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { finishRequest } from "../onboarding/wizardModel";
import type { WizardChoices } from "../onboarding/wizardModel";
import { uiStore } from "../store/store";
import { saveSettingsFlow } from "./settings";
import { startTourFlow } from "./tour";

/** One finish at a time; a failure leaves the wizard open with the reason in the error strip. */
export async function finishWizardFlow(picked: WizardChoices, thenTour: boolean): Promise<void> {
  if (uiStore.getState().wizardSaving) return;
  uiStore.getState().setWizardSaving(true);
  const saved = await saveSettingsFlow(finishRequest(picked, uiStore.getState().appStatus?.settings));
  if (saved) uiStore.getState().setOnboardingWizardOpen(false);
  uiStore.getState().setWizardSaving(false);
  if (saved && thenTour) await startTourFlow();
}

/** Closes the reopened wizard unless its finish is saving. */
export function closeWizard(): void {
  if (!uiStore.getState().wizardSaving) uiStore.getState().setOnboardingWizardOpen(false);
}

async function refreshStatus(): Promise<void> {
  try {
    uiStore.getState().setAppStatus(await backend.getAppStatus());
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
  }
}

/**
 * Downloads the model; `onReady` runs once it is in place, before the status
 * is read back. The download's failure text, or null.
 */
export async function downloadModelFlow(onReady: () => void): Promise<string | null> {
  try {
    await backend.downloadModel();
  } catch (reason) {
    return rejectionText(reason);
  }
  onReady();
  await refreshStatus();
  return null;
}

/** Imports a model folder the user picks; a cancelled pick does nothing. The failure text, or null. */
export async function importModelFolderFlow(onReady: () => void): Promise<string | null> {
  try {
    const folder = await backend.pickAndImportModelFolder();
    if (!folder) return null;
  } catch (reason) {
    return rejectionText(reason);
  }
  onReady();
  await refreshStatus();
  return null;
}
