// Cutting a text into plain runs and marked runs (span chips, restored
// values), and grouping the runs into chunks so that a long document is drawn
// and re-drawn a piece at a time. Offsets are UTF-16 code units, as the back
// end sends them and as JavaScript strings count.
import type { DetectedSpan, RestorationSpan } from "../../types";

export interface PlainSegment {
  kind: "plain";
  start: number;
  text: string;
  mark?: undefined;
}

export interface MarkSegment<M> {
  kind: "mark";
  start: number;
  text: string;
  mark: M;
}

export type Segment<M> = PlainSegment | MarkSegment<M>;

interface Ranged {
  startUtf16: number;
  endUtf16: number;
}

/**
 * Marks sorted by start (stable, so equal starts keep list order); a mark
 * that starts before the previous one ended, or runs past the text, is
 * skipped, so nothing is ever drawn twice.
 */
export function segmentText<M extends Ranged>(text: string, marks: readonly M[]): Segment<M>[] {
  const sorted = [...marks].sort((a, b) => a.startUtf16 - b.startUtf16);
  const out: Segment<M>[] = [];
  let cursor = 0;
  for (const mark of sorted) {
    if (mark.startUtf16 < cursor || mark.endUtf16 > text.length || mark.endUtf16 < mark.startUtf16) continue;
    if (mark.startUtf16 > cursor) {
      out.push({ kind: "plain", start: cursor, text: text.slice(cursor, mark.startUtf16) });
    }
    out.push({ kind: "mark", start: mark.startUtf16, text: text.slice(mark.startUtf16, mark.endUtf16), mark });
    cursor = mark.endUtf16;
  }
  if (cursor < text.length) out.push({ kind: "plain", start: cursor, text: text.slice(cursor) });
  return out;
}

export function spanSegments(text: string, spans: readonly DetectedSpan[]): Segment<DetectedSpan>[] {
  return segmentText(text, spans);
}

export function restorationSegments(text: string, restorations: readonly RestorationSpan[]): Segment<RestorationSpan>[] {
  return segmentText(text, restorations);
}

export interface Chunk<M> {
  /** Offset of the chunk's first character in the whole text. */
  start: number;
  segments: Segment<M>[];
}

/** About this many code units per chunk; a chunk ends only after a line break. */
export const CHUNK_TARGET = 3000;

/**
 * Where chunks may end: right after a line feed, about every `target` code
 * units. Taken from the text alone, so editing a finding never moves the
 * chunks around it. A stretch without line feeds stays in one chunk.
 */
export function chunkCuts(text: string, target = CHUNK_TARGET): number[] {
  const cuts: number[] = [];
  let from = 0;
  while (from + target < text.length) {
    let lf = text.lastIndexOf("\n", from + target - 1);
    if (lf < from) lf = text.indexOf("\n", from + target);
    if (lf < 0 || lf + 1 >= text.length) break;
    cuts.push(lf + 1);
    from = lf + 1;
  }
  return cuts;
}

/**
 * Groups contiguous segments into chunks at the given cuts, so chunks can be
 * blocks of their own without changing how the text wraps. Plain segments
 * are split at a cut; a mark is never split, so a cut inside one is dropped
 * and its two chunks become one.
 */
export function chunkSegments<M>(segments: readonly Segment<M>[], cuts: readonly number[]): Chunk<M>[] {
  const chunks: Chunk<M>[] = [];
  let current: Chunk<M> | null = null;
  let next = 0; // index of the next cut not yet passed
  const push = (segment: Segment<M>) => {
    if (current === null) {
      current = { start: segment.start, segments: [] };
      chunks.push(current);
    }
    current.segments.push(segment);
  };
  for (const segment of segments) {
    const end = segment.start + segment.text.length;
    if (segment.kind === "mark") {
      while (next < cuts.length && cuts[next] <= segment.start) {
        if (cuts[next] === segment.start) current = null;
        next++;
      }
      push(segment);
      while (next < cuts.length && cuts[next] < end) next++;
      continue;
    }
    let start = segment.start;
    let text = segment.text;
    while (next < cuts.length && cuts[next] <= start) {
      if (cuts[next] === start) current = null;
      next++;
    }
    while (next < cuts.length && cuts[next] < end) {
      const at = cuts[next] - start;
      push({ kind: "plain", start, text: text.slice(0, at) });
      current = null;
      start += at;
      text = text.slice(at);
      next++;
    }
    if (text !== "") push({ kind: "plain", start, text });
  }
  return chunks;
}

/** Same drawing: the chunk's runs and, for marks, what the drawing reads of them. */
export function sameChunk<M>(a: Chunk<M>, b: Chunk<M>, sameMark: (x: M, y: M) => boolean): boolean {
  if (a.start !== b.start || a.segments.length !== b.segments.length) return false;
  for (let i = 0; i < a.segments.length; i++) {
    const x = a.segments[i];
    const y = b.segments[i];
    if (x.kind !== y.kind || x.start !== y.start || x.text !== y.text) return false;
    if (x.kind === "mark" && y.kind === "mark" && !sameMark(x.mark, y.mark)) return false;
  }
  return true;
}

export function sameSpanDrawing(a: DetectedSpan, b: DetectedSpan): boolean {
  return (
    a.id === b.id &&
    a.active === b.active &&
    a.replacement === b.replacement &&
    a.kind === b.kind &&
    a.risk === b.risk
  );
}

const ROSE = new Set([
  "PERSON_NAME", "PATIENT_NAME", "DOCTOR_NAME", "RELATIVE_NAME", "PARTY", "OPPOSING_COUNSEL", "JUDGE",
  "ACCOUNT_HOLDER", "BENEFICIARY", "COUNTERPARTY", "STUDENT_NAME", "GUARDIAN_NAME", "TEACHER_NAME",
]);
const VIOLET = new Set([
  "IBAN", "SWIFT_BIC", "CREDIT_CARD", "SSN", "EIN", "SIN", "NINO", "NISS", "RIZIV", "NPI", "NHS_NUMBER",
  "VAT_NUMBER", "CORPORATE_REG", "STUDENT_ID",
]);
const FUCHSIA = new Set(["API_SECRET", "URL_TOKEN", "IP_ADDRESS"]);
const SKY = new Set(["EMAIL", "PHONE", "ADDRESS"]);

export type ChipColour = "rose" | "violet" | "fuchsia" | "sky" | "amber";

export function chipColour(kind: string, risk: string): ChipColour {
  if (ROSE.has(kind)) return "rose";
  if (VIOLET.has(kind)) return "violet";
  if (FUCHSIA.has(kind)) return "fuchsia";
  if (SKY.has(kind)) return "sky";
  return risk === "direct" ? "rose" : "amber";
}

// Whole class names, so the stylesheet generator finds every one of them.
const CHIP_CLASSES: Record<ChipColour, string> = {
  rose: "bg-rose-100/80 text-rose-950 border-b-2 border-rose-500/80 hover:bg-rose-200",
  violet: "bg-violet-100/80 text-violet-950 border-b-2 border-violet-500/80 hover:bg-violet-200",
  fuchsia: "bg-fuchsia-100/80 text-fuchsia-950 border-b-2 border-fuchsia-500/80 hover:bg-fuchsia-200",
  sky: "bg-sky-100/80 text-sky-950 border-b-2 border-sky-500/80 hover:bg-sky-200",
  amber: "bg-amber-100/80 text-amber-950 border-b-2 border-amber-500/80 hover:bg-amber-200",
};

export function entityChipClass(kind: string, risk: string): string {
  return CHIP_CLASSES[chipColour(kind, risk)];
}

/**
 * The black bar of Share Safe Mode: at least `width` characters wide, with
 * `blocks` block glyphs, both from the replacement's length in UTF-16 units.
 */
export function redactionBar(replacement: string): { width: number; blocks: number } {
  const width = Math.min(18, Math.max(6, replacement.length));
  const blocks = Math.min(8, Math.max(4, Math.floor(width / 2)));
  return { width, blocks };
}
