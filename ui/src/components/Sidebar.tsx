import { Settings, Wand2 } from "lucide-react";
import { selectPackFlow } from "../flows/packs";
import { fill, packName } from "../texts";
import { PACK_ORDER, visiblePackList } from "../store/rules";
import { useUi } from "../store/store";
import { OfflineBadge } from "./OfflineBadge";
import { packIcon } from "./packIcons";
import { useTexts } from "./useTexts";

const FALLBACK_PACK_NAMES: Record<string, string> = {
  general: "General",
  medical: "Medical & Clinical",
  legal: "Legal",
  finance: "Finance",
  school: "Family & School",
};

export function formatCountdown(secs: number): string {
  const s = Math.max(0, Math.floor(secs));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

export function Logo() {
  return (
    <svg width="28" height="24" viewBox="0 0 28 24" aria-hidden>
      <rect x="0" y="2" width="24" height="4.5" rx="2.25" fill="var(--ink)" />
      <rect x="0" y="9.75" width="18" height="4.5" rx="2.25" fill="var(--teal)" />
      <rect x="0" y="17.5" width="22" height="4.5" rx="2.25" fill="var(--ink)" />
    </svg>
  );
}

export function Sidebar() {
  const texts = useTexts();
  const available = useUi((s) => s.availablePacks);
  const visibleSetting = useUi((s) => s.appStatus?.settings.visiblePacks);
  const activePack = useUi((s) => s.activePack);
  const autoMode = useUi((s) => s.autoMode);
  const detected = useUi((s) => s.autoDetectedPack);
  const loaded = useUi((s) => s.originalText !== "");
  const remaining = useUi((s) => s.remainingSecs);
  const setSettingsOpen = useUi((s) => s.setSettingsOpen);

  const visible = visiblePackList(visibleSetting);
  const source =
    available.length > 0
      ? available.map((p) => ({ id: p.id, reported: p.name }))
      : PACK_ORDER.map((id) => ({ id, reported: FALLBACK_PACK_NAMES[id] }));
  let listed = source.filter((p) => visible.includes(p.id));
  if (listed.length === 0 && source.length > 0) listed = [source[0]];
  const nameOf = (id: string, reported?: string) =>
    packName(texts, id, FALLBACK_PACK_NAMES[id] ?? reported);
  const autoOn = autoMode && visible.length >= 2;
  const autoLabel =
    autoOn && loaded
      ? fill(texts.autoPackArrow, { pack: nameOf(detected ?? activePack) })
      : texts.autoPack;

  const itemClass = (on: boolean) =>
    `flex w-full items-center gap-2.5 rounded-lg px-3 py-2 text-left text-sm transition ${
      on ? "bg-teal text-white shadow-sm" : "text-ink hover:bg-white/70"
    }`;

  return (
    <nav aria-label="Workspace navigation" className="flex h-full w-[232px] shrink-0 flex-col bg-mist px-4 py-5">
      <div className="flex items-center gap-2.5 px-1">
        <Logo />
        <div>
          <div className="font-serif text-lg font-bold leading-tight">Quorvel</div>
          <div className="text-xs text-steel">Offline Privacy Workbench</div>
        </div>
      </div>
      <div className="mt-7 px-1 text-[11px] font-semibold uppercase tracking-wider text-steel" id="pack-list-label">
        Domain Packs
      </div>
      <ul className="mt-2 space-y-1" aria-labelledby="pack-list-label">
        {visible.length >= 2 && (
          <li>
            <button
              type="button"
              className={itemClass(autoOn)}
              aria-pressed={autoOn}
              onClick={() => !autoOn && void selectPackFlow(activePack, true)}
            >
              <Wand2 className="h-4 w-4" aria-hidden />
              <span className="truncate">{autoLabel}</span>
            </button>
          </li>
        )}
        {listed.map((p) => {
          const Icon = packIcon(p.id);
          const on = !autoOn && p.id === activePack;
          return (
            <li key={p.id}>
              <button
                type="button"
                className={itemClass(on)}
                aria-pressed={on}
                onClick={() => !on && void selectPackFlow(p.id, false)}
              >
                <Icon className="h-4 w-4" aria-hidden />
                <span className="truncate">{nameOf(p.id, p.reported)}</span>
              </button>
            </li>
          );
        })}
      </ul>
      <div className="mt-auto space-y-3 px-1">
        <OfflineBadge />
        {loaded && (
          <div className="font-mono text-sm text-steel" title={texts.autoClear} data-testid="countdown">
            {formatCountdown(remaining)}
          </div>
        )}
        <button
          type="button"
          className="flex items-center gap-2 rounded-lg px-2 py-1.5 text-sm text-ink hover:bg-white/70"
          onClick={() => setSettingsOpen(true)}
        >
          <Settings className="h-4 w-4" aria-hidden />
          {texts.settings}
        </button>
      </div>
    </nav>
  );
}
