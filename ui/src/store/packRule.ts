// The one rule for the pack, preset and automatic mode the page shows,
// whatever asks for them: a status read, a settings save, the back end's
// answer to a pack change or to a scrub, a wipe. Each asker says what it
// wants and what stands in when that pack is hidden; the rule does the rest:
// automatic mode needs two shown packs, a hidden pack gives way, and only a
// shown pack counts as detected.
import { defaultPresetFor, visiblePackList } from "./rules";

export interface PackSelection {
  activePack: string;
  activePreset: string | null;
  autoMode: boolean;
  autoDetectedPack: string | null;
}

export interface PackWish {
  /** Automatic detection as asked for; it stays off with fewer than two packs shown. */
  auto: boolean;
  pack: string;
  /** The pack's preset; undefined stands for the default preset of the pack shown. */
  preset?: string | null;
  /** The pack the detection reported. */
  detected?: string | null;
  /** Asked for instead when automatic mode ends up off (a wipe returns to the manual choice). */
  manual?: { pack: string; preset?: string | null };
}

export interface PackFallback {
  /** Shown when the asked pack is hidden; the first shown pack when absent. */
  pack?: string;
  /** The asked preset goes with the stand-in pack too; else that pack's default preset. */
  keepPreset?: boolean;
  /** Kept as detected when the reported pack is missing or hidden. */
  detected?: string | null;
}

export function choosePack(
  visiblePacks: readonly string[] | null | undefined,
  wish: PackWish,
  fallback: PackFallback = {},
): PackSelection {
  const visible = visiblePackList(visiblePacks);
  const autoMode = visible.length >= 2 && wish.auto;
  const asked = !autoMode && wish.manual !== undefined ? wish.manual : wish;
  const shown = visible.includes(asked.pack);
  const activePack = shown ? asked.pack : (fallback.pack ?? visible[0]);
  const activePreset =
    (shown || fallback.keepPreset === true) && asked.preset !== undefined ? asked.preset : defaultPresetFor(activePack);
  const reported = wish.detected ?? null;
  let autoDetectedPack: string | null = null;
  if (autoMode) autoDetectedPack = reported !== null && visible.includes(reported) ? reported : (fallback.detected ?? null);
  return { activePack, activePreset, autoMode, autoDetectedPack };
}
