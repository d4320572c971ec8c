// Rules of the setup wizard that do not depend on the screen.
import { PACK_ORDER, visiblePackList } from "../store/rules";
import type { AppStatusResponse, ModeToggleVisibility, ModelDownloadProgress, UpdateSettingsRequest } from "../types";
import { domainAmong, savedDefaultDomain } from "./packChoice";

export type WizardMode = "first-run" | "reopen";

export interface WizardChoices {
  language: string;
  packs: string[];
  modeToggle: ModeToggleVisibility;
  showAiShortcuts: boolean;
}

/**
 * What the wizard starts with. A first run offers "general" plus the pack the
 * back end is on; a reopened wizard starts from what is saved.
 */
export function initialChoices(
  mode: WizardMode,
  status: AppStatusResponse | null,
  activePack: string,
): WizardChoices {
  const settings = status?.settings;
  const language = settings?.language || "en";
  if (mode === "first-run") {
    const current = status?.activeDomain?.primaryPack || activePack;
    return {
      language,
      packs: PACK_ORDER.filter((p) => p === "general" || p === current),
      modeToggle: "auto",
      showAiShortcuts: true,
    };
  }
  return {
    language,
    packs: visiblePackList(settings?.visiblePacks),
    modeToggle: settings?.modeToggleVisibility ?? "auto",
    showAiShortcuts: settings?.showAiShortcuts ?? true,
  };
}

/** The one settings write that finishes the wizard. */
export function finishRequest(
  choices: WizardChoices,
  saved: { defaultDomain?: string | null; primaryPack?: string | null } | undefined,
): UpdateSettingsRequest {
  const packs = visiblePackList(choices.packs);
  return {
    language: choices.language,
    visiblePacks: packs,
    modeToggleVisibility: choices.modeToggle,
    showAiShortcuts: choices.showAiShortcuts,
    defaultDomain: domainAmong(savedDefaultDomain(saved ?? {}), packs),
    autoDetectPack: packs.length >= 2,
    onboardingComplete: true,
  };
}

/** Whole percent of the download, halves rounded up; 0 before the first event or with no total. */
export function downloadPercent(progress: ModelDownloadProgress | null): number {
  if (progress === null || !(progress.totalBytes > 0)) return 0;
  return Math.min(100, Math.floor((progress.downloadedBytes / progress.totalBytes) * 100 + 0.5));
}
