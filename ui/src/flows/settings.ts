// Writing the settings. One save flow serves the setup wizard and the
// settings dialog: write, move the back end off a pack that is no longer
// shown, read the status back (a save can move the back end's pack for the
// next scrub, a new default domain say), and, for the dialog, scrub a loaded
// text again when its findings depend on what changed.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { saveRequest } from "../onboarding/settingsModel";
import type { SettingsDraft } from "../onboarding/settingsModel";
import { uiStore } from "../store/store";
import type { UpdateSettingsRequest } from "../types";
import { followVisiblePacks } from "./packs";

export interface SaveSettingsOptions {
  /** Runs once the settings are written, before the rest (the dialog closes there). */
  onWritten?(): void;
  /**
   * A loaded text (no pages: typed, pasted, a text file) is scrubbed again
   * when the pack or the clinical date mode changed.
   */
  rescrubText?: boolean;
}

/** True when every step succeeded; a failure is in the error strip, with what was stored before it kept. */
export async function saveSettingsFlow(req: UpdateSettingsRequest, options: SaveSettingsOptions = {}): Promise<boolean> {
  const before = uiStore.getState();
  const storedMode = before.appStatus?.settings.clinicalDateMode ?? "month_year";
  const dateModeChanged = req.clinicalDateMode !== undefined && req.clinicalDateMode !== storedMode;
  // Compared before the new settings are stored, which already move the page
  // off a pack that is no longer shown; the back end must follow.
  const packBefore = before.activePack;
  try {
    const settings = await backend.updateSettings(req);
    uiStore.getState().setSettings(settings);
    options.onWritten?.();
    const packChanged = await followVisiblePacks(packBefore, settings);
    uiStore.getState().setAppStatus(await backend.getAppStatus());
    const now = uiStore.getState();
    const pages = now.stats?.pageCount;
    if (
      options.rescrubText === true &&
      now.originalText !== "" &&
      (pages === null || pages === undefined) &&
      (dateModeChanged || packChanged)
    ) {
      const response = await backend.scrubText(now.originalText);
      uiStore.getState().setSession(response);
    }
    return true;
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
    return false;
  }
}

/** The settings dialog's "Save Settings"; the dialog closes once the settings are written. */
export async function saveSettingsDraftFlow(draft: SettingsDraft, close: () => void): Promise<void> {
  const req = saveRequest(draft);
  if (req === null) return;
  await saveSettingsFlow(req, { onWritten: close, rescrubText: true });
}

/**
 * The wizard's language picker: saved at once, and the status read back so
 * the sidebar keeps the back end's pack. A failure is ignored; the wizard's
 * labels already follow, and the finish saves the language again.
 */
export async function saveLanguageFlow(language: string): Promise<void> {
  try {
    uiStore.getState().setSettings(await backend.updateSettings({ language }));
    uiStore.getState().setAppStatus(await backend.getAppStatus());
  } catch {
    // See above.
  }
}

/** The legend tip's "Got it"; on failure the tip comes back next time, nothing else depends on it. */
export async function dismissLegendTipFlow(): Promise<void> {
  try {
    uiStore.getState().setSettings(await backend.updateSettings({ legendTipDismissed: true }));
  } catch {
    // See above.
  }
}
