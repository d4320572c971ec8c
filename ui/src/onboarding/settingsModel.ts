// Local state of the settings dialog and the one settings write that saves it.
import { DEFAULT_AI_SHORTCUTS as BACK_END_AI_SHORTCUTS } from "../contract.generated";
import { aiShortcutErrors, visiblePackList } from "../store/rules";
import type { AiShortcut, AppSettings, ClinicalDateMode, ModeToggleVisibility, UpdateSettingsRequest } from "../types";
import { domainAmong, savedDefaultDomain } from "./packChoice";

/** The assistants offered out of the box, in slot order: the back end's defaults. */
export const DEFAULT_AI_SHORTCUTS: readonly AiShortcut[] = BACK_END_AI_SHORTCUTS;

export const AUTO_CLEAR_CHOICES = [1, 3, 5, 10, 15, 30] as const;

export type SettingsTab = "general" | "appearance";

export interface SettingsDraft {
  tab: SettingsTab;
  language: string;
  visiblePacks: string[];
  defaultDomain: string;
  autoClearMinutes: number;
  clinicalDateMode: ClinicalDateMode;
  aiShortcuts: AiShortcut[];
  modeToggle: ModeToggleVisibility;
  showAiShortcuts: boolean;
}

export function defaultShortcuts(): AiShortcut[] {
  return DEFAULT_AI_SHORTCUTS.map((s) => ({ ...s }));
}

export function draftFromSettings(s: AppSettings): SettingsDraft {
  const visiblePacks = visiblePackList(s.visiblePacks);
  return {
    tab: "general",
    language: s.language,
    visiblePacks,
    defaultDomain: domainAmong(savedDefaultDomain(s), visiblePacks),
    autoClearMinutes: s.autoClearMinutes,
    clinicalDateMode: s.clinicalDateMode ?? "month_year",
    aiShortcuts:
      Array.isArray(s.aiShortcuts) && s.aiShortcuts.length === 3
        ? s.aiShortcuts.map((a) => ({ ...a }))
        : defaultShortcuts(),
    modeToggle: s.modeToggleVisibility ?? "auto",
    showAiShortcuts: s.showAiShortcuts ?? true,
  };
}

export function hasShortcutErrors(shortcuts: readonly AiShortcut[]): boolean {
  return shortcuts.some((s) => {
    const e = aiShortcutErrors(s);
    return e.name || e.url;
  });
}

/** The settings write of a save; null while a shortcut row has an error. */
export function saveRequest(draft: SettingsDraft): UpdateSettingsRequest | null {
  if (hasShortcutErrors(draft.aiShortcuts)) return null;
  const visiblePacks = visiblePackList(draft.visiblePacks);
  return {
    language: draft.language,
    autoClearMinutes: draft.autoClearMinutes,
    clinicalDateMode: draft.clinicalDateMode,
    defaultDomain: domainAmong(draft.defaultDomain, visiblePacks),
    aiShortcuts: draft.aiShortcuts.map((s) => ({ ...s, name: s.name.trim(), url: s.url.trim() })),
    visiblePacks,
    modeToggleVisibility: draft.modeToggle,
    showAiShortcuts: draft.showAiShortcuts,
  };
}
