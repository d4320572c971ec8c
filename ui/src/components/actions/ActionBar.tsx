// The bar under the review panes, in one of four forms: nothing scrubbed
// yet; AI Safe Mode before and after the first copy; Share Safe Mode.
import { Check, ChevronDown, ChevronUp, Copy, Download, ExternalLink, History, Loader2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import type { ReactNode, RefObject } from "react";
import { scrubTextFlow } from "../../flows/scrub";
import { isPdfPath } from "../../store/rules";
import { useUi } from "../../store/store";
import { fill } from "../../texts";
import type { AiShortcut } from "../../types";
import { useDismiss } from "../useDismiss";
import { useTexts } from "../useTexts";
import { copyAndOpenAi, copyForAi } from "../../flows/copy";
import { EXPORT_FORMATS, exportShareSafe, saveClean } from "../../flows/export";
import type { ExportFormat, SaveChoice } from "../../flows/export";
import { SAVED_MS, shortcutHost, usableAiShortcuts } from "./shortcuts";

// Button labels stay on one line; the bar wraps its groups instead.
const PRIMARY =
  "flex shrink-0 items-center gap-2 whitespace-nowrap rounded-lg bg-teal px-4 py-2 text-sm font-semibold text-white hover:bg-teal-hover disabled:opacity-50";
const SECONDARY =
  "flex shrink-0 items-center gap-2 whitespace-nowrap rounded-lg border border-hairline bg-surface px-3.5 py-2 text-sm font-medium text-ink hover:bg-mist disabled:opacity-50";

/** A flag that turns itself off again after `ms`. */
function useFlash(ms: number): [boolean, () => void] {
  const [on, setOn] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);
  const flash = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    setOn(true);
    timer.current = setTimeout(() => {
      timer.current = null;
      setOn(false);
    }, ms);
  }, [ms]);
  return [on, flash];
}

function KeepTagsSwitch({ compact }: { compact?: boolean }) {
  const texts = useTexts();
  const on = useUi((s) => s.promptGuardEnabled);
  const set = useUi((s) => s.setPromptGuardEnabled);
  const b = texts.bottomBar;
  // The label takes at most two lines and the helper one; what does not fit
  // is cut, with the whole text in the tooltip.
  return (
    <div className={`flex min-w-0 items-center gap-3 ${compact ? "shrink-0" : "flex-1"}`} title={b.keepTagsHelper}>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-label={b.keepTagsLabel}
        onClick={() => set(!on)}
        className={`relative h-5 w-9 shrink-0 rounded-full transition ${on ? "bg-teal" : "bg-steel/40"}`}
      >
        <span
          className={`absolute top-0.5 h-4 w-4 rounded-full bg-white shadow transition-all ${on ? "left-[18px]" : "left-0.5"}`}
        />
      </button>
      <div className={`@container min-w-0 ${compact ? "hidden w-48 2xl:block" : "flex-1"}`}>
        <div data-bar-label title={b.keepTagsLabel} className="line-clamp-2 text-sm font-medium leading-5 text-ink">
          {b.keepTagsLabel}
        </div>
        {!compact && (
          <div data-bar-label title={b.keepTagsHelper} className="hidden truncate text-xs text-steel @min-[16rem]:block">
            {on ? b.keepTagsHelper : b.keepTagsOffNote}
          </div>
        )}
      </div>
    </div>
  );
}

function Menu({
  open,
  onClose,
  holder,
  children,
}: {
  open: boolean;
  onClose: () => void;
  holder: RefObject<HTMLDivElement | null>;
  children: ReactNode;
}) {
  useDismiss(open, holder, onClose);
  if (!open) return null;
  return (
    <div role="menu" className="absolute bottom-12 right-0 z-30 min-w-56 rounded-xl border border-hairline bg-surface p-1.5 shadow-xl">
      {children}
    </div>
  );
}

const MENU_ITEM = "flex w-full flex-col items-start rounded-lg px-3 py-2 text-left text-sm text-ink hover:bg-mist";

interface BarState {
  busy: boolean;
  setBusy: (on: boolean) => void;
  menu: "ai" | "save" | null;
  setMenu: (menu: "ai" | "save" | null) => void;
}

function SaveMenu({ bar }: { bar: BarState }) {
  const texts = useTexts();
  const clean = useUi((s) => s.cleanText);
  const [saved, flashSaved] = useFlash(SAVED_MS);
  const holder = useRef<HTMLDivElement>(null);
  const open = bar.menu === "save";
  const { setMenu } = bar;
  const close = useCallback(() => setMenu(null), [setMenu]);
  const b = texts.bottomBar;

  const choose = async (choice: SaveChoice) => {
    bar.setMenu(null);
    if (clean === "" || bar.busy) return;
    bar.setBusy(true);
    try {
      if (await saveClean(choice)) flashSaved();
    } finally {
      bar.setBusy(false);
    }
  };

  return (
    <div ref={holder} className="relative">
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={clean === "" || bar.busy}
        onClick={() => bar.setMenu(open ? null : "save")}
        className={`${SECONDARY} ${saved ? "border-emerald-400 text-emerald-800" : ""}`}
      >
        {saved ? <Check className="h-4 w-4" aria-hidden /> : <Download className="h-4 w-4" aria-hidden />}
        {saved ? b.savedShort : b.saveMenu}
        {open ? <ChevronDown className="h-3.5 w-3.5" aria-hidden /> : <ChevronUp className="h-3.5 w-3.5" aria-hidden />}
      </button>
      <Menu open={open} onClose={close} holder={holder}>
        {(
          [
            ["pdf", b.saveSafePdf],
            ["docx", b.saveSafeDocx],
            ["txt", b.saveSafeTxt],
          ] as const
        ).map(([choice, label]) => (
          <button key={choice} type="button" role="menuitem" className={MENU_ITEM} onClick={() => void choose(choice)}>
            {label}
          </button>
        ))}
      </Menu>
    </div>
  );
}

function AiButtons({ bar, shortcuts }: { bar: BarState; shortcuts: AiShortcut[] }) {
  const texts = useTexts();
  const holder = useRef<HTMLDivElement>(null);
  const open = bar.menu === "ai";
  const { setMenu } = bar;
  const close = useCallback(() => setMenu(null), [setMenu]);
  const copy = (
    <button type="button" className={shortcuts.length === 0 ? PRIMARY : SECONDARY} onClick={() => void copyForAi()}>
      <Copy className="h-4 w-4" aria-hidden />
      {texts.bottomBar.copySafeText}
    </button>
  );
  if (shortcuts.length === 0) return copy;
  const open1 = (s: AiShortcut) => {
    bar.setMenu(null);
    void copyAndOpenAi(s);
  };
  return (
    <>
      {copy}
      {shortcuts.length === 1 ? (
        <button type="button" className={PRIMARY} title={texts.openInAiTooltip} onClick={() => open1(shortcuts[0])}>
          <ExternalLink className="h-4 w-4" aria-hidden />
          {/* The shortcut's name is the user's: a long one is cut, whole in its tooltip. */}
          <span data-bar-label className="max-w-[16rem] truncate" title={fill(texts.copyAndOpenIn, { name: shortcuts[0].name.trim() })}>
            {fill(texts.copyAndOpenIn, { name: shortcuts[0].name.trim() })}
          </span>
        </button>
      ) : (
        <div ref={holder} className="relative">
          <button
            type="button"
            aria-haspopup="menu"
            aria-expanded={open}
            className={PRIMARY}
            title={texts.openInAiTooltip}
            onClick={() => bar.setMenu(open ? null : "ai")}
          >
            <ExternalLink className="h-4 w-4" aria-hidden />
            {texts.openInAi}
            <ChevronUp className="h-3.5 w-3.5" aria-hidden />
          </button>
          <Menu open={open} onClose={close} holder={holder}>
            {shortcuts.map((s) => (
              <button key={s.id} type="button" role="menuitem" className={MENU_ITEM} onClick={() => open1(s)}>
                <span className="font-medium">{fill(texts.copyAndOpenIn, { name: s.name.trim() })}</span>
                <span className="text-xs text-steel">{shortcutHost(s.url)}</span>
              </button>
            ))}
          </Menu>
        </div>
      )}
    </>
  );
}

function ShareSafeBar({
  bar,
  format,
  setFormat,
}: {
  bar: BarState;
  format: ExportFormat;
  setFormat: (f: ExportFormat) => void;
}) {
  const texts = useTexts();
  const clean = useUi((s) => s.cleanText);
  const passed = useUi((s) => s.leakAuditReport?.passed === true);
  const burnIn = useUi((s) => isPdfPath(s.sourceFile));
  const namedPdf = useUi((s) => isPdfPath(s.sourceName));
  const [exported, flashExported] = useFlash(SAVED_MS);
  // The back end burns in only the pages of a PDF it holds; without one it
  // would write a clean-text PDF under the burn-in's name. The choice then
  // shows, and writes, the clean-text PDF instead, and the bar says why.
  const shown: ExportFormat = format === "burn_in" && !burnIn ? "clean_text" : format;
  const run = async () => {
    if (clean === "" || bar.busy) return;
    bar.setBusy(true);
    try {
      if (await exportShareSafe(shown)) flashExported();
    } finally {
      bar.setBusy(false);
    }
  };
  return (
    <>
      <div className="flex min-w-0 flex-1 basis-[24rem] flex-wrap items-center gap-x-3 gap-y-1">
        <label className="flex shrink-0 items-center gap-2 text-sm text-steel">
          Export Format
          <select
            value={shown}
            onChange={(e) => setFormat(e.target.value as ExportFormat)}
            className="rounded-lg border border-hairline bg-surface px-2.5 py-1.5 text-sm text-ink"
          >
            {EXPORT_FORMATS.map((f) => (
              <option key={f.value} value={f.value} disabled={f.value === "burn_in" && !burnIn}>
                {f.label}
              </option>
            ))}
          </select>
        </label>
        {passed && (
          <span
            data-testid="leak-audit-badge"
            className="flex shrink-0 items-center gap-1 rounded-full border border-emerald-300 bg-emerald-50 px-2.5 py-0.5 text-xs font-semibold text-emerald-800"
          >
            <Check className="h-3.5 w-3.5" aria-hidden />
            Leak Audit Passed
          </span>
        )}
        {!burnIn && (
          <p data-testid="burn-in-note" className="min-w-0 basis-full text-xs leading-4 text-amber-900">
            {namedPdf ? texts.notes.burnInLost : texts.notes.burnInNeedsPdf}
          </p>
        )}
      </div>
      <button
        type="button"
        disabled={clean === "" || bar.busy}
        onClick={() => void run()}
        className={`${PRIMARY} ml-auto ${exported ? "bg-emerald-600 hover:bg-emerald-700" : ""}`}
      >
        {bar.busy ? (
          <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
        ) : exported ? (
          <Check className="h-4 w-4" aria-hidden />
        ) : (
          <Download className="h-4 w-4" aria-hidden />
        )}
        {bar.busy ? "Exporting..." : exported ? "Exported" : "Export Redacted File"}
      </button>
    </>
  );
}

export function ActionBar({ format, setFormat }: { format: ExportFormat; setFormat: (f: ExportFormat) => void }) {
  const texts = useTexts();
  const clean = useUi((s) => s.cleanText);
  const original = useUi((s) => s.originalText);
  const mode = useUi((s) => s.workflowMode);
  const copied = useUi((s) => s.hasCopiedForAi);
  const copiedFeedback = useUi((s) => s.copiedFeedback);
  const scrubbing = useUi((s) => s.isScrubbing);
  const settings = useUi((s) => s.appStatus?.settings);
  const setTab = useUi((s) => s.setActiveTab);
  const [busy, setBusy] = useState(false);
  const [menu, setMenu] = useState<"ai" | "save" | null>(null);
  const shortcuts = usableAiShortcuts(settings);
  const bar: BarState = { busy, setBusy, menu, setMenu };
  const b = texts.bottomBar;

  // The save menu belongs to AI Safe Mode, the AI menu to visible shortcuts.
  useEffect(() => {
    if ((menu === "save" && mode !== "ai_safe") || (menu === "ai" && shortcuts.length < 2)) setMenu(null);
  }, [menu, mode, shortcuts.length]);

  // Two groups: the left one takes the room the right one leaves and drops
  // the right one onto a second row when its own minimum does not fit beside
  // it, so controls never slide over each other.
  const frame =
    "flex shrink-0 flex-wrap items-center justify-between gap-x-4 gap-y-2 border-t border-subtle bg-surface px-6 py-2.5";
  const right = "ml-auto flex shrink-0 items-center gap-2";

  if (clean === "") {
    return (
      <div className={frame} data-testid="action-bar">
        <span />
        <button
          type="button"
          className={PRIMARY}
          disabled={original.trim() === "" || scrubbing}
          onClick={() => void scrubTextFlow(original)}
        >
          {texts.scrubText}
        </button>
      </div>
    );
  }

  if (mode === "share_safe") {
    return (
      <div className={frame} data-testid="action-bar">
        <ShareSafeBar bar={bar} format={format} setFormat={setFormat} />
      </div>
    );
  }

  if (!copied) {
    return (
      <div className={frame} data-testid="action-bar">
        <div className="flex min-w-0 flex-1 basis-[26rem] items-center gap-4">
          <KeepTagsSwitch />
          <button
            type="button"
            onClick={() => setTab("restore")}
            className="flex shrink-0 items-center gap-1.5 whitespace-nowrap text-sm font-medium text-teal hover:underline"
          >
            <History className="h-4 w-4" aria-hidden />
            {b.restoreAiReply}
          </button>
        </div>
        <div className={right} data-tour="send-ai-actions">
          <SaveMenu bar={bar} />
          <AiButtons bar={bar} shortcuts={shortcuts} />
        </div>
      </div>
    );
  }

  return (
    <div className={frame} data-testid="action-bar">
      <div className="flex min-w-0 flex-1 basis-[34rem] items-center gap-3">
        <p
          className="min-w-0 flex-1 rounded-lg bg-emerald-50 px-3 py-1.5 text-sm leading-5 text-emerald-900"
          data-testid="copied-banner"
        >
          {b.copiedNextStepBanner}
        </p>
        <button type="button" className={SECONDARY} onClick={() => void copyForAi()}>
          {copiedFeedback ? <Check className="h-4 w-4 text-emerald-700" aria-hidden /> : <Copy className="h-4 w-4" aria-hidden />}
          {copiedFeedback ? b.copiedShort : b.copyAgain}
        </button>
        <KeepTagsSwitch compact />
      </div>
      <div className={right}>
        <SaveMenu bar={bar} />
        <button type="button" className={PRIMARY} onClick={() => setTab("restore")}>
          <History className="h-4 w-4" aria-hidden />
          {b.pasteAndRestore}
        </button>
      </div>
    </div>
  );
}
