// The dialogs over the main layout: the settings dialog with its licence
// notices, and the reopened setup wizard with its save and the model
// download's progress.
import type { ModelDownloadProgress } from "../../types";
import type { SliceCreator } from "../state";

export interface DialogsData {
  settingsOpen: boolean;
  onboardingWizardOpen: boolean;
  /** The wizard's finish is writing the settings; the wizard cannot close meanwhile. */
  wizardSaving: boolean;
  /** The last progress event of a model download, kept until the next one. */
  modelDownloadProgress: ModelDownloadProgress | null;
  /** The licence notices, fetched once per page load and kept across openings. */
  noticesText: string | null;
  noticesLoading: boolean;
}

export interface DialogsActions {
  setSettingsOpen(open: boolean): void;
  setOnboardingWizardOpen(open: boolean): void;
  setWizardSaving(on: boolean): void;
  setModelDownloadProgress(progress: ModelDownloadProgress | null): void;
}

export const DIALOGS_INITIAL: DialogsData = {
  settingsOpen: false,
  onboardingWizardOpen: false,
  wizardSaving: false,
  modelDownloadProgress: null,
  noticesText: null,
  noticesLoading: false,
};

export const createDialogsSlice: SliceCreator<DialogsData & DialogsActions> = (set) => ({
  ...DIALOGS_INITIAL,
  setSettingsOpen: (settingsOpen) => set({ settingsOpen }),
  setOnboardingWizardOpen: (onboardingWizardOpen) => set({ onboardingWizardOpen }),
  setWizardSaving: (wizardSaving) => set({ wizardSaving }),
  setModelDownloadProgress: (modelDownloadProgress) => set({ modelDownloadProgress }),
});
