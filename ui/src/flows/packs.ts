// A pack change from the sidebar, and the back end following a pack that a
// settings save hid. A loaded document is scrubbed again for the new pack.
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { isPdfPath, visiblePackList } from "../store/rules";
import { uiStore } from "../store/store";
import type { AppSettings } from "../types";
import { underScrubOverlay } from "./scrub";

/**
 * Scrubs the session's PDF again from its file (the path stays approved until
 * a wipe), so the new pack's findings keep the pages the burn-in redacts.
 * False when the file cannot be read again; the reason is returned.
 */
async function rescrubPdf(path: string, name: string | null): Promise<{ ok: true } | { ok: false; reason: string }> {
  try {
    await underScrubOverlay(
      () => backend.scrubFile(path),
      (response) => uiStore.getState().setSession(response, name ?? undefined, { file: path }),
    );
    return { ok: true };
  } catch (reason) {
    return { ok: false, reason: rejectionText(reason) };
  }
}

export async function selectPackFlow(primaryPack: string, autoMode: boolean): Promise<void> {
  try {
    const domain = await backend.updatePackSelection(primaryPack, null, autoMode);
    uiStore.getState().setActiveDomain(domain);
    const { originalText, sourceName, sourceFile } = uiStore.getState();
    if (originalText === "") return;
    let unreadable: string | null = null;
    if (sourceFile !== null && isPdfPath(sourceFile)) {
      const again = await rescrubPdf(sourceFile, sourceName);
      if (again.ok) return;
      unreadable = again.reason;
    }
    // Everything else, and a PDF that cannot be read again, is scrubbed as
    // text: the back end then holds no document, and the export bar says
    // that the burn-in is gone.
    const response = await backend.scrubText(originalText);
    uiStore.getState().setSession(response, sourceName ?? undefined);
    if (unreadable !== null) uiStore.getState().setError(unreadable);
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
  }
}

/**
 * After a settings save: when the pack shown before it is no longer visible,
 * the back end moves to the first visible pack. True when it moved. Throws
 * what the back end rejects with.
 */
export async function followVisiblePacks(packBefore: string, settings: AppSettings): Promise<boolean> {
  const visible = visiblePackList(settings.visiblePacks);
  if (visible.includes(packBefore)) return false;
  const domain = await backend.updatePackSelection(visible[0], null, settings.autoDetectPack);
  uiStore.getState().setActiveDomain(domain);
  return true;
}
