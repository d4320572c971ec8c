// Pure rules shared by the store and the screens.
import { DEFAULT_PRESETS } from "../contract.generated";
import type { TextTable } from "../texts";
import type { AiShortcut, ScrubSessionResponse } from "../types";

export const PACK_ORDER = ["general", "medical", "legal", "finance", "school"] as const;

export const SETTINGS_FALLBACK_PACKS: { id: string; name: string }[] = [
  { id: "general", name: "General Privacy" },
  { id: "medical", name: "Medical & Clinical" },
  { id: "legal", name: "Legal & Compliance" },
  { id: "finance", name: "Finance & Tax" },
  { id: "school", name: "Family & School" },
];

export const VISUAL_EXTENSIONS = [".pdf", ".png", ".jpg", ".jpeg", ".tif", ".tiff"];

/** Files the window accepts when dropped, by lower-cased name ending. */
export const DROPPABLE_EXTENSIONS = [".pdf", ".docx", ".png", ".jpg", ".jpeg", ".tif", ".tiff", ".md", ".txt"];
export const DROP_UNSUPPORTED_MESSAGE =
  "Please drop a supported file (.pdf, .docx, .png, .jpg, .tiff, .md, .txt).";

export const CLIPBOARD_SOURCE_NAME = "Clipboard Text";
export const PASTED_SOURCE_NAME = "Pasted Text";

export function visiblePackList(list: readonly string[] | null | undefined): string[] {
  if (list === null || list === undefined) return [...PACK_ORDER];
  const kept: string[] = [];
  for (const entry of list) {
    const id = String(entry).trim().toLowerCase();
    if ((PACK_ORDER as readonly string[]).includes(id) && !kept.includes(id)) kept.push(id);
  }
  return kept.length > 0 ? kept : ["general"];
}

/** The back end's default preset of the pack (none for most packs). */
export function defaultPresetFor(pack: string): string | null {
  return Object.hasOwn(DEFAULT_PRESETS, pack) ? DEFAULT_PRESETS[pack] : null;
}

export function isModeSwitchVisible(
  visibility: string | null | undefined,
  originalText: string,
  sourceName: string | null | undefined,
  pageCount: number | null | undefined,
): boolean {
  if (visibility === "always") return true;
  if (visibility === "hide") return false;
  if (originalText === "") return false;
  if (pageCount !== null && pageCount !== undefined) return true;
  const name = (sourceName ?? "").toLowerCase();
  return VISUAL_EXTENSIONS.some((ext) => name.endsWith(ext));
}

export function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  const tail = path.slice(cut + 1);
  return tail === "" ? path : tail;
}

interface NavigatorLike {
  userAgentData?: { platform?: string };
  platform?: string;
  userAgent?: string;
}

export function isMacPlatform(nav: NavigatorLike | undefined = globalThis.navigator): boolean {
  const text = nav?.userAgentData?.platform || nav?.platform || nav?.userAgent || "";
  return text.toLowerCase().includes("mac");
}

export function isValidAiUrl(url: string): boolean {
  const text = url.trim();
  if (text === "") return false;
  let parsed: URL;
  try {
    parsed = new URL(text);
  } catch {
    return false;
  }
  return (parsed.protocol === "https:" || parsed.protocol === "http:") && parsed.hostname !== "";
}

export interface AiShortcutErrors {
  name: boolean;
  url: boolean;
}

export function aiShortcutErrors(shortcut: AiShortcut): AiShortcutErrors {
  if (!shortcut.enabled) return { name: false, url: false };
  return { name: shortcut.name.trim() === "", url: !isValidAiUrl(shortcut.url) };
}

export function readyToast(response: ScrubSessionResponse, texts: TextTable): string {
  const direct = response.stats.directCount;
  const indirect = response.stats.indirectCount;
  let text =
    `Ready to review: ${direct + indirect} items hidden (` +
    `${direct} ${texts.directIds}, ${indirect} ${texts.indirectCtx})`;
  const pages = response.stats.pageCount;
  if (pages !== null && pages !== undefined) {
    text += ` • ${pages}p (${response.stats.ocrUsed ? texts.ocrUsed : texts.digitalPdf})`;
  }
  return text;
}

/** The first dropped path the window accepts, or null. */
export function firstDroppablePath(paths: readonly string[]): string | null {
  return paths.find((p) => DROPPABLE_EXTENSIONS.some((ext) => p.toLowerCase().endsWith(ext))) ?? null;
}

/** A PDF file, the one kind whose pages the burn-in export redacts. */
export function isPdfPath(path: string | null | undefined): boolean {
  return typeof path === "string" && path.toLowerCase().endsWith(".pdf");
}
