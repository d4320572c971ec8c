import { ArrowLeft, ClipboardPaste, FileText, FolderOpen, Route, ScanText, ShieldCheck } from "lucide-react";
import { useState } from "react";
import type { ExportFormat } from "../flows/export";
import { pickAndScrubFlow, scrubClipboardFlow, scrubTextFlow } from "../flows/scrub";
import { dismissLegendTipFlow } from "../flows/settings";
import { startTourFlow } from "../flows/tour";
import { isMacPlatform } from "../store/rules";
import { useUi } from "../store/store";
import { fill, packName } from "../texts";
import { ActionBar } from "./actions/ActionBar";
import { HoverRing } from "./review/HoverRing";
import { OriginalPane } from "./review/OriginalPane";
import { ScrubbedPreview } from "./review/ScrubbedPreview";
import { RestorePane } from "./RestorePane";
import { useTexts } from "./useTexts";

function shortcutKeys(): string {
  return isMacPlatform() ? "⌘⇧K" : "Ctrl+Shift+K";
}

export function EmptyState() {
  const texts = useTexts();
  const [text, setText] = useState("");
  const scrubbing = useUi((s) => s.isScrubbing);
  const dragging = useUi((s) => s.dragging);
  const keys = shortcutKeys();

  const button =
    "flex items-center gap-2 rounded-lg border border-hairline bg-surface px-3.5 py-2 text-sm font-medium text-ink hover:bg-mist disabled:opacity-50";

  return (
    <div className="flex flex-1 items-start justify-center overflow-auto p-8">
      <section
        data-tour="upload-dropzone"
        className="quorvel-mascot-entrance w-full max-w-3xl rounded-2xl border border-hairline bg-surface p-8 shadow-sm"
      >
        <div className="flex items-center gap-3">
          <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-mist text-teal">
            <ScanText className="h-6 w-6" aria-hidden />
          </div>
          <div>
            <h1 className="font-serif text-2xl font-bold text-ink">Drop a document or paste text</h1>
            <p className="text-sm text-steel">Supports PDF, DOCX, images, and Markdown — stays in RAM</p>
          </div>
        </div>
        <textarea
          rows={10}
          value={text}
          onChange={(e) => setText(e.target.value)}
          placeholder={`Paste text here, press ${keys} to scrub your clipboard, or drag & drop a PDF, DOCX, or image anywhere...`}
          aria-label="Text to scrub"
          className={`mt-6 w-full resize-y rounded-xl border bg-paper/40 p-4 text-[14.5px] leading-7 text-ink outline-none focus:border-teal ${
            dragging ? "border-2 border-dashed border-teal" : "border-hairline"
          }`}
        />
        <div className="mt-4 flex flex-wrap items-center gap-2">
          <button type="button" className={button} disabled={scrubbing} onClick={() => void scrubClipboardFlow()}>
            <ClipboardPaste className="h-4 w-4" aria-hidden />
            {texts.grabClipboard}
            <kbd className="rounded border border-hairline bg-mist px-1.5 font-mono text-[11px] text-steel">{keys}</kbd>
          </button>
          <button type="button" className={button} disabled={scrubbing} onClick={() => void pickAndScrubFlow()}>
            <FolderOpen className="h-4 w-4" aria-hidden />
            {texts.openPdf}
          </button>
          <button type="button" className={button} disabled={scrubbing} onClick={() => void startTourFlow()}>
            <Route className="h-4 w-4" aria-hidden />
            {texts.guidedTour.takeTourBtn}
          </button>
          <button
            type="button"
            disabled={scrubbing || text.trim() === ""}
            className="ml-auto rounded-lg bg-teal px-4 py-2 text-sm font-semibold text-white hover:bg-teal-hover disabled:opacity-50"
            onClick={async () => {
              if (await scrubTextFlow(text)) setText("");
            }}
          >
            {texts.scrubText}
          </button>
        </div>
      </section>
    </div>
  );
}

function DocumentBar() {
  const texts = useTexts();
  const name = useUi((s) => s.sourceName);
  const autoMode = useUi((s) => s.autoMode);
  const pack = useUi((s) => s.activePack);
  const detected = useUi((s) => s.autoDetectedPack);
  const preset = useUi((s) => s.activePreset);
  const stats = useUi((s) => s.stats);
  const onRestore = useUi((s) => s.activeTab === "restore" && s.workflowMode === "ai_safe");
  const setTab = useUi((s) => s.setActiveTab);
  const active = useUi((s) => {
    let n = 0;
    for (const span of s.spans) if (span.active) n++;
    return n;
  });
  const packLabel = autoMode
    ? fill(texts.autoPackArrow, { pack: packName(texts, detected ?? pack) })
    : packName(texts, pack);
  const badge = "rounded-full border border-hairline bg-surface px-2.5 py-0.5 text-xs text-steel";
  return (
    <div className="flex flex-wrap items-center gap-2 border-b border-subtle px-6 py-2">
      {onRestore && (
        <button
          type="button"
          onClick={() => setTab("review")}
          className="mr-1 flex items-center gap-1 rounded-lg border border-hairline px-2.5 py-1 text-sm hover:bg-mist"
        >
          <ArrowLeft className="h-4 w-4" aria-hidden />
          Review
        </button>
      )}
      <FileText className="h-4 w-4 text-steel" aria-hidden />
      <span className="font-mono text-sm text-ink" data-testid="source-name">
        {name ?? "Clipboard Text"}
      </span>
      <span className={badge} data-testid="pack-badge">
        {packLabel}
      </span>
      {preset !== null && preset !== "be-gp" && <span className={badge}>{preset}</span>}
      {stats?.pageCount !== null && stats?.pageCount !== undefined && (
        <span className={badge}>
          {stats.pageCount}p · {stats.ocrUsed ? "OCR" : "PDF"}
        </span>
      )}
      <span className={badge} data-testid="redacted-count">
        {active} {active === 1 ? "entity redacted" : "entities redacted"}
      </span>
    </div>
  );
}

function LegendTip() {
  const texts = useTexts();
  const dismissed = useUi((s) => s.appStatus?.settings.legendTipDismissed === true);
  if (dismissed) return null;
  return (
    <div className="mx-6 mt-2 flex items-center gap-3 rounded-lg border border-hairline bg-surface px-4 py-1.5 text-xs leading-5 text-steel">
      <span className="flex-1">{texts.legendBanner}</span>
      <button type="button" onClick={() => void dismissLegendTipFlow()} className="rounded px-2 py-0.5 text-xs font-semibold text-teal hover:bg-mist">
        {texts.gotIt}
      </button>
    </div>
  );
}

function AuditStrip() {
  const report = useUi((s) => s.leakAuditReport);
  const [details, setDetails] = useState(false);
  if (!report?.passed) return null;
  return (
    <div data-testid="audit-strip" className="mx-6 mb-3 rounded-lg border border-emerald-300 bg-emerald-50 px-4 py-2 text-sm text-emerald-950">
      <div className="flex items-center gap-2">
        <ShieldCheck className="h-4 w-4 text-emerald-700" aria-hidden />
        <span className="flex-1 font-medium">Leak Audit Passed ({report.checkedItems.length} checks verified)</span>
        <button type="button" onClick={() => setDetails((d) => !d)} className="rounded px-2 py-0.5 text-xs font-semibold hover:bg-emerald-100">
          {details ? "Hide details" : "Show details"}
        </button>
      </div>
      {details && (
        <ul className="mt-1.5 list-disc pl-8 text-xs text-emerald-900">
          {report.checkedItems.map((item) => (
            <li key={item}>{item}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function ReviewWorkspace() {
  const texts = useTexts();
  const loaded = useUi((s) => s.originalText !== "");
  const mode = useUi((s) => s.workflowMode);
  const tab = useUi((s) => s.activeTab);
  const school = useUi((s) => s.activePack === "school");
  // Kept while the workspace is mounted, across sessions.
  const [format, setFormat] = useState<ExportFormat>("burn_in");
  if (!loaded) return <EmptyState />;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <DocumentBar />
      {tab === "restore" && mode === "ai_safe" ? (
        <RestorePane />
      ) : (
        <>
          <HoverRing />
          <LegendTip />
          {/* Side by side from the desktop window's minimum width up; stacked
              below (a narrow browser window), where each pane keeps 40 % of
              the window's height and the workspace scrolls. */}
          <div
            data-testid="review-panes"
            className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-6 py-3 *:min-h-[40vh] min-[900px]:flex-row min-[900px]:overflow-visible min-[900px]:*:min-h-0"
          >
            <OriginalPane />
            <ScrubbedPreview />
          </div>
          {mode === "share_safe" && <AuditStrip />}
          {mode === "share_safe" && school && (
            <div className="mx-6 mb-3 rounded-lg border border-amber-300 bg-amber-50 px-4 py-2 text-sm text-amber-950">
              {texts.schoolPhotoLogoReminder}
            </div>
          )}
          <ActionBar format={format} setFormat={setFormat} />
        </>
      )}
    </div>
  );
}
