// The original text with a chip per finding: a click switches the finding
// off or on again, a selection of missed text adds a finding.
import { Info } from "lucide-react";
import { memo, useCallback, useMemo, useRef, useState } from "react";
import type { MouseEvent as ReactMouseEvent } from "react";
import { addManualSpanFlow, toggleSpanFlow } from "../../flows/spans";
import { useUi } from "../../store/store";
import type { TextTable } from "../../texts";
import type { DetectedSpan } from "../../types";
import { useDismiss } from "../useDismiss";
import { useTexts } from "../useTexts";
import { ChunkBlock, EAGER_CHUNKS } from "./Chunk";
import { hoveredChipId } from "./HoverRing";
import { chunkCuts, chunkSegments, entityChipClass, sameChunk, sameSpanDrawing, spanSegments } from "./segments";
import type { Chunk } from "./segments";

export interface PendingSelection {
  startUtf16: number;
  endUtf16: number;
  surface: string;
}

/** UTF-16 code units of the element's text before the given point. */
export function textOffset(element: Node, node: Node, offset: number): number {
  const range = document.createRange();
  range.setStart(element, 0);
  range.setEnd(node, offset);
  return range.toString().length;
}

/**
 * The offset of a point in the whole text: the offset of its chunk (a child
 * of the holder carrying `data-chunk-start`) plus the text before it there.
 * Chunks not drawn yet hold no text, so counting from the holder's start
 * would come out short.
 */
export function pointOffset(holder: Node, node: Node, offset: number): number {
  let chunk: Node | null = node;
  while (chunk && chunk.parentNode !== holder) chunk = chunk.parentNode;
  const start = chunk instanceof Element ? chunk.getAttribute("data-chunk-start") : null;
  if (chunk === null || start === null) return textOffset(holder, node, offset);
  return Number(start) + textOffset(chunk, node, offset);
}

/**
 * The pending selection for a range inside the holder, or null when the
 * range leaves it or holds fewer than two characters besides blanks. Offsets
 * come from the text nodes themselves, never from the selection's display
 * text, so line breaks between blocks add nothing.
 */
export function selectionInside(holder: Node, range: Range): PendingSelection | null {
  if (range.collapsed) return null;
  if (!holder.contains(range.startContainer) || !holder.contains(range.endContainer)) return null;
  const startUtf16 = pointOffset(holder, range.startContainer, range.startOffset);
  const endUtf16 = pointOffset(holder, range.endContainer, range.endOffset);
  const surface = range.toString().trim();
  if (surface.length < 2 || endUtf16 <= startUtf16) return null;
  return { startUtf16, endUtf16, surface };
}

interface Hints {
  unredact: string;
  reredact: string;
}

function chipTitle(span: DetectedSpan, hints: Hints): string {
  return `${span.kind} → ${span.replacement} • ${span.active ? hints.unredact : hints.reredact}`;
}

const INACTIVE_CHIP = "bg-mist text-steel line-through border border-dashed border-steel/50";

const OriginalChunk = memo(
  function OriginalChunk({ chunk, eager, hints }: { chunk: Chunk<DetectedSpan>; eager: boolean; hints: Hints }) {
    return (
      <ChunkBlock chunk={chunk} eager={eager}>
        {() => chunk.segments.map((segment) =>
          segment.kind === "plain" ? (
            segment.text
          ) : (
            <span
              key={segment.mark.id}
              data-span-id={segment.mark.id}
              data-active={segment.mark.active}
              title={chipTitle(segment.mark, hints)}
              className={`cursor-pointer rounded-[3px] px-0.5 transition-colors ${
                segment.mark.active ? entityChipClass(segment.mark.kind, segment.mark.risk) : INACTIVE_CHIP
              }`}
            >
              {segment.text}
            </span>
          ),
        )}
      </ChunkBlock>
    );
  },
  (a, b) => a.hints === b.hints && a.eager === b.eager && sameChunk(a.chunk, b.chunk, sameSpanDrawing),
);

const LEGEND: { label: (t: TextTable) => string; dot: string }[] = [
  { label: () => "Person", dot: "bg-rose-500" },
  { label: (t) => t.contactAddress, dot: "bg-sky-500" },
  { label: () => "ID / Finance", dot: "bg-violet-500" },
  { label: (t) => t.indirectCtx, dot: "bg-amber-500" },
];

function Legend() {
  const texts = useTexts();
  const [open, setOpen] = useState(false);
  const holder = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(open, holder, close);
  const toggle = () => setOpen((o) => !o);
  const g = texts.legendPopover;
  return (
    <div ref={holder} className="relative flex flex-wrap items-center gap-1.5">
      {/* In a narrow pane the chips keep their dots and carry the names as tooltips. */}
      {LEGEND.map((entry) => (
        <button
          key={entry.dot}
          type="button"
          onClick={toggle}
          title={entry.label(texts)}
          aria-label={entry.label(texts)}
          className="flex items-center gap-1 rounded-full border border-hairline px-2 py-0.5 text-[11px] text-steel hover:bg-mist"
        >
          <span className={`my-[3px] h-2 w-2 rounded-full ${entry.dot}`} aria-hidden />
          <span className="hidden @min-[34rem]:inline">{entry.label(texts)}</span>
        </button>
      ))}
      <button
        type="button"
        aria-label={g.title}
        onClick={toggle}
        className="rounded-full p-1 text-steel hover:bg-mist"
      >
        <Info className="h-3.5 w-3.5" aria-hidden />
      </button>
      {open && (
        <div
          role="dialog"
          aria-label={g.title}
          className="absolute right-0 top-8 z-30 w-80 rounded-xl border border-hairline bg-surface p-4 text-sm shadow-lg"
        >
          <div className="flex items-center justify-between">
            <h3 className="font-semibold text-ink">{g.title}</h3>
            <button type="button" aria-label="Close" onClick={close} className="rounded px-1 text-steel hover:bg-mist">
              ✕
            </button>
          </div>
          <div className="mt-3 rounded-lg bg-rose-50 p-3">
            <div className="font-medium text-rose-950">{g.directTitle}</div>
            <p className="mt-1 text-xs text-rose-900">{g.directDesc}</p>
          </div>
          <div className="mt-2 rounded-lg bg-amber-50 p-3">
            <div className="font-medium text-amber-950">{g.indirectTitle}</div>
            <p className="mt-1 text-xs text-amber-900">{g.indirectDesc}</p>
          </div>
        </div>
      )}
    </div>
  );
}

export function OriginalPane() {
  const texts = useTexts();
  const text = useUi((s) => s.originalText);
  const spans = useUi((s) => s.spans);
  const setHovered = useUi((s) => s.setHoveredSpanId);
  const [pending, setPending] = useState<PendingSelection | null>(null);
  const [allOccurrences, setAllOccurrences] = useState(true);
  const holder = useRef<HTMLDivElement>(null);

  const cuts = useMemo(() => chunkCuts(text), [text]);
  const chunks = useMemo(() => chunkSegments(spanSegments(text, spans), cuts), [text, spans, cuts]);
  const hints = useMemo(
    () => ({ unredact: texts.unredactHint, reredact: texts.reredactHint }),
    [texts.unredactHint, texts.reredactHint],
  );

  const onMouseUp = () => {
    const selection = window.getSelection();
    if (!holder.current || !selection || selection.rangeCount === 0) return;
    const found = selectionInside(holder.current, selection.getRangeAt(0));
    if (found) setPending(found);
  };

  const onClick = (event: ReactMouseEvent) => {
    const id = hoveredChipId(event.target);
    if (id === null) return;
    // The end of a drag that selected text is not a click on the chip.
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed) return;
    setPending(null);
    void toggleSpanFlow(id);
  };

  const addSelection = async () => {
    if (!pending) return;
    const added = await addManualSpanFlow({
      startUtf16: pending.startUtf16,
      endUtf16: pending.endUtf16,
      kind: "OTHER_PII",
      applyToMatches: allOccurrences,
    });
    if (added) {
      setPending(null);
      window.getSelection()?.removeAllRanges();
    }
  };

  return (
    <section
      data-tour="original-pane"
      className="@container flex min-h-0 min-w-0 flex-1 flex-col rounded-xl border border-hairline bg-surface"
    >
      <div className="flex flex-wrap items-center justify-between gap-2 border-b border-subtle px-4 py-2.5">
        <h2 className="text-sm font-semibold text-ink">Original</h2>
        <Legend />
      </div>
      <div
        ref={holder}
        data-testid="original-text"
        onMouseUp={onMouseUp}
        onClick={onClick}
        onMouseOver={(e) => setHovered(hoveredChipId(e.target))}
        onMouseLeave={() => setHovered(null)}
        className="min-h-0 flex-1 overflow-auto whitespace-pre-wrap break-words px-4 py-3 text-[14.5px] leading-7 text-ink"
      >
        {chunks.map((chunk, i) => (
          <OriginalChunk key={chunk.start} chunk={chunk} eager={i < EAGER_CHUNKS} hints={hints} />
        ))}
      </div>
      {pending && (
        <div
          data-testid="pending-selection"
          className="flex flex-wrap items-center gap-3 border-t border-subtle bg-teal/5 px-4 py-2 text-sm"
        >
          <span className="max-w-[200px] truncate font-medium text-ink">“{pending.surface}”</span>
          <label className="flex items-center gap-1.5 text-steel">
            <input
              type="checkbox"
              checked={allOccurrences}
              onChange={(e) => setAllOccurrences(e.target.checked)}
              className="accent-[var(--teal)]"
            />
            {texts.allOccurrences}
          </label>
          <button
            type="button"
            onClick={() => void addSelection()}
            className="rounded-lg bg-teal px-3 py-1 text-xs font-semibold text-white hover:bg-teal-hover"
          >
            {texts.scrubSelection}
          </button>
          <button
            type="button"
            onClick={() => setPending(null)}
            className="rounded-lg px-2 py-1 text-xs text-steel hover:bg-mist"
          >
            {texts.cancel}
          </button>
        </div>
      )}
      {/* The clamp sits inside the padding: a clamped line would otherwise show
          through the padding below the second line. */}
      <div className="shrink-0 border-t border-subtle px-4 py-2">
        <p data-testid="original-footer" className="line-clamp-2 text-xs text-steel" title={texts.leftPaneFooter}>
          {texts.leftPaneFooter}
        </p>
      </div>
    </section>
  );
}
