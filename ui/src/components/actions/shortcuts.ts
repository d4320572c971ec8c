// Which AI shortcuts the action bar offers and how it names them.
import { isValidAiUrl } from "../../store/rules";
import type { AiShortcut, AppSettings } from "../../types";

/** How long a save or an export shows its saved state. */
export const SAVED_MS = 2500;

export function usableAiShortcuts(settings: AppSettings | undefined): AiShortcut[] {
  if (!settings || settings.showAiShortcuts === false || !Array.isArray(settings.aiShortcuts)) return [];
  return settings.aiShortcuts.filter((s) => s.enabled && s.name.trim() !== "" && isValidAiUrl(s.url));
}

/** The host name of a shortcut's URL, or the URL as typed when it does not parse. */
export function shortcutHost(url: string): string {
  try {
    return new URL(url.trim()).hostname || url;
  } catch {
    return url;
  }
}
