import { ClipboardPaste, FileText, FolderOpen, Route, ScanText } from "lucide-react";
import { useState } from "react";
import { fill, packName } from "../texts";
import { pickAndScrubFlow, scrubClipboardFlow, scrubTextFlow } from "../store/flows";
import { isMacPlatform } from "../store/rules";
import { useUi } from "../store/store";
import { useDragState } from "./dragState";
import { useTexts } from "./useTexts";

function shortcutKeys(): string {
  return isMacPlatform() ? "⌘⇧K" : "Ctrl+Shift+K";
}

export function EmptyState() {
  const texts = useTexts();
  const [text, setText] = useState("");
  const scrubbing = useUi((s) => s.isScrubbing);
  const startTour = useUi((s) => s.startTour);
  const dragging = useDragState((s) => s.dragging);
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
          <button type="button" className={button} disabled={scrubbing} onClick={startTour}>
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
  const active = useUi((s) => s.spans.filter((span) => span.active).length);
  const packLabel = autoMode
    ? fill(texts.autoPackArrow, { pack: packName(texts, detected ?? pack) })
    : packName(texts, pack);
  const badge = "rounded-full border border-hairline bg-surface px-2.5 py-0.5 text-xs text-steel";
  return (
    <div className="flex flex-wrap items-center gap-2 border-b border-subtle px-6 py-3">
      <FileText className="h-4 w-4 text-steel" aria-hidden />
      <span className="font-mono text-sm text-ink" data-testid="source-name">
        {name ?? "Clipboard Text"}
      </span>
      <span className={badge}>{packLabel}</span>
      {preset !== null && preset !== "be-gp" && <span className={badge}>{preset}</span>}
      {stats?.pageCount !== null && stats?.pageCount !== undefined && (
        <span className={badge}>
          {stats.pageCount}p · {stats.ocrUsed ? "OCR" : "PDF"}
        </span>
      )}
      <span className={badge}>
        {active} {active === 1 ? "entity redacted" : "entities redacted"}
      </span>
    </div>
  );
}

function Pane({ title, text, testId }: { title: string; text: string; testId: string }) {
  return (
    <section className="flex min-h-0 flex-1 flex-col rounded-xl border border-hairline bg-surface">
      <h2 className="border-b border-subtle px-4 py-2.5 text-sm font-semibold text-ink">{title}</h2>
      <div
        data-testid={testId}
        className="min-h-0 flex-1 overflow-auto whitespace-pre-wrap px-4 py-3 text-[14.5px] leading-7 text-ink"
      >
        {text}
      </div>
    </section>
  );
}

export function ReviewWorkspace() {
  const original = useUi((s) => s.originalText);
  const clean = useUi((s) => s.cleanText);
  if (original === "") return <EmptyState />;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <DocumentBar />
      <div className="flex min-h-0 flex-1 gap-4 p-6">
        <Pane title="Original" text={original} testId="original-text" />
        <Pane title="Scrubbed Preview" text={clean} testId="clean-text" />
      </div>
    </div>
  );
}
