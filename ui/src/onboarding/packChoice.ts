// The pack checklist shared by the setup wizard and the settings dialog.
import { PACK_ORDER } from "../store/rules";

/**
 * Toggling a selected pack removes it unless it is the last one; toggling an
 * unselected pack adds it, and the list stays in the sidebar's pack order.
 */
export function togglePack(selected: readonly string[], id: string): string[] {
  if (selected.includes(id)) {
    return selected.length <= 1 ? [...selected] : selected.filter((p) => p !== id);
  }
  return PACK_ORDER.filter((p) => p === id || selected.includes(p));
}

/** The domain the user last saved as default, or the pack they picked, or "general". */
export function savedDefaultDomain(settings: { defaultDomain?: string | null; primaryPack?: string | null }): string {
  return settings.defaultDomain || settings.primaryPack || "general";
}

/** The wanted domain when it is among the packs, else the first pack. */
export function domainAmong(wanted: string, packs: readonly string[]): string {
  return packs.includes(wanted) ? wanted : packs[0];
}
