// What the back end reports about itself (status, settings, packs, OCR
// languages) and the pack the page shows as active.
import type {
  ActiveDomainState,
  AppSettings,
  AppStatusResponse,
  OcrLanguageStatus,
  PackSummary,
} from "../../types";
import { choosePack } from "../packRule";
import type { SliceCreator } from "../state";
import { modeSwitchRule } from "./modeSwitch";

export interface StatusData {
  appStatus: AppStatusResponse | null;
  availablePacks: PackSummary[];
  ocrLanguages: OcrLanguageStatus[];
  activePack: string;
  activePreset: string | null;
  autoMode: boolean;
  autoDetectedPack: string | null;
}

export interface StatusActions {
  setAppStatus(status: AppStatusResponse): void;
  setSettings(settings: AppSettings): void;
  setAvailablePacks(packs: PackSummary[]): void;
  setActiveDomain(domain: ActiveDomainState): void;
  setOcrLanguages(list: OcrLanguageStatus[]): void;
}

export const STATUS_INITIAL: StatusData = {
  appStatus: null,
  availablePacks: [],
  ocrLanguages: [],
  activePack: "general",
  activePreset: null,
  autoMode: true,
  autoDetectedPack: null,
};

export const createStatusSlice: SliceCreator<StatusData & StatusActions> = (set, get) => ({
  ...STATUS_INITIAL,

  setAppStatus(status) {
    const settings = status.settings;
    const domain = status.activeDomain;
    const selection = choosePack(settings.visiblePacks, {
      auto: domain?.autoMode ?? settings.autoDetectPack ?? true,
      pack: domain?.primaryPack || settings.defaultDomain || "general",
      preset: domain?.activePreset ?? undefined,
      detected: domain?.autoDetectedPack,
    });
    set(modeSwitchRule(get(), { ...selection, remainingSecs: status.inactivityRemainingSecs, appStatus: status }));
  },

  setSettings(settings) {
    const state = get();
    // With no document loaded, a new default domain is the pack of the next scrub.
    const moved = state.originalText === "" && settings.defaultDomain !== state.appStatus?.settings.defaultDomain;
    const selection = choosePack(settings.visiblePacks, {
      auto: settings.autoDetectPack ?? state.autoMode,
      pack: moved ? settings.defaultDomain : state.activePack,
      preset: moved ? undefined : state.activePreset,
      detected: state.autoDetectedPack,
    });
    set(modeSwitchRule(state, { ...selection, appStatus: state.appStatus ? { ...state.appStatus, settings } : null }));
  },

  setAvailablePacks: (availablePacks) => set({ availablePacks }),

  setActiveDomain(domain) {
    const status = get().appStatus;
    const selection = choosePack(
      status?.settings.visiblePacks,
      { auto: domain.autoMode, pack: domain.primaryPack, preset: domain.activePreset, detected: domain.autoDetectedPack },
      { keepPreset: true },
    );
    const { activePack, activePreset, autoMode, autoDetectedPack } = selection;
    set({
      ...selection,
      appStatus: status
        ? {
            ...status,
            activeDomain: { primaryPack: activePack, activePreset, autoMode, autoDetectedPack },
            // The back end stores a manual choice as the settings' pack
            // too, and a wipe returns to it: keep the copy in step.
            settings: autoMode
              ? { ...status.settings, autoDetectPack: autoMode }
              : { ...status.settings, autoDetectPack: autoMode, primaryPack: activePack, activePreset },
          }
        : null,
    });
  },

  setOcrLanguages: (ocrLanguages) => set({ ocrLanguages }),
});
