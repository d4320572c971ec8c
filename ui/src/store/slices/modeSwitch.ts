// Rules that several slices apply when the document or the settings change.
import type { AppSettings } from "../../types";
import { isModeSwitchVisible } from "../rules";
import type { UiData } from "../state";

/** Seconds until the back end wipes an idle session, as the settings say. */
export function sessionSeconds(settings: AppSettings | undefined): number {
  return (settings?.autoClearMinutes ?? 5) * 60;
}

/**
 * Forces AI Safe Mode while the mode switch is hidden for the given document;
 * leaving Share Safe Mode also forgets the AI copy.
 */
export function modeSwitchRule(state: UiData, next: Partial<UiData>): Partial<UiData> {
  const merged = { ...state, ...next };
  const visible = isModeSwitchVisible(
    merged.appStatus?.settings.modeToggleVisibility,
    merged.originalText,
    merged.sourceName,
    merged.stats?.pageCount,
  );
  if (visible || merged.workflowMode === "ai_safe") return next;
  return { ...next, workflowMode: "ai_safe", hasCopiedForAi: false };
}
