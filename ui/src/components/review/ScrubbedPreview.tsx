// The text as it leaves the machine: placeholders in AI Safe Mode, solid
// bars in Share Safe Mode.
import { memo, useMemo } from "react";
import { useUi } from "../../store/store";
import type { DetectedSpan, WorkflowMode } from "../../types";
import { ChunkBlock, EAGER_CHUNKS } from "./Chunk";
import { hoveredChipId } from "./HoverRing";
import { chunkCuts, chunkSegments, redactionBar, sameChunk, sameSpanDrawing, spanSegments } from "./segments";
import type { Chunk } from "./segments";

function Placeholder({ span }: { span: DetectedSpan }) {
  return (
    <span
      data-span-id={span.id}
      className="rounded-full bg-teal/10 px-1.5 font-mono text-[13px] text-teal ring-1 ring-teal/25"
    >
      {span.replacement}
    </span>
  );
}

function Bar({ span }: { span: DetectedSpan }) {
  const { width, blocks } = redactionBar(span.replacement);
  return (
    <span
      data-span-id={span.id}
      data-testid="redaction-bar"
      title={`${span.kind} — permanently redacted on export`}
      style={{ minWidth: `${width}ch` }}
      className="inline-block rounded-[2px] bg-ink text-center font-mono leading-6 text-ink select-none"
    >
      <span aria-hidden>{"█".repeat(blocks)}</span>
      <span className="sr-only">{span.replacement}</span>
    </span>
  );
}

const PreviewChunk = memo(
  function PreviewChunk({ chunk, eager, mode }: { chunk: Chunk<DetectedSpan>; eager: boolean; mode: WorkflowMode }) {
    return (
      <ChunkBlock chunk={chunk} eager={eager}>
        {() => chunk.segments.map((segment) =>
          segment.kind === "plain" ? (
            segment.text
          ) : mode === "share_safe" ? (
            <Bar key={segment.mark.id} span={segment.mark} />
          ) : (
            <Placeholder key={segment.mark.id} span={segment.mark} />
          ),
        )}
      </ChunkBlock>
    );
  },
  (a, b) => a.mode === b.mode && a.eager === b.eager && sameChunk(a.chunk, b.chunk, sameSpanDrawing),
);

export function ScrubbedPreview() {
  const text = useUi((s) => s.originalText);
  const spans = useUi((s) => s.spans);
  const mode = useUi((s) => s.workflowMode);
  const stats = useUi((s) => s.stats);
  const setHovered = useUi((s) => s.setHoveredSpanId);
  const cuts = useMemo(() => chunkCuts(text), [text]);
  const chunks = useMemo(
    () => chunkSegments(spanSegments(text, spans.filter((span) => span.active)), cuts),
    [text, spans, cuts],
  );
  return (
    <section
      data-testid="preview-pane"
      className="flex min-h-0 min-w-0 flex-1 flex-col rounded-xl border border-hairline bg-surface"
    >
      <div className="flex items-center justify-between gap-2 border-b border-subtle px-4 py-2.5">
        <h2 className="text-sm font-semibold text-ink">Scrubbed Preview</h2>
        {stats && (
          <span className="rounded-full bg-mist px-2.5 py-0.5 font-mono text-[11px] text-steel" data-testid="preview-counts">
            {stats.directCount} direct · {stats.indirectCount} context
          </span>
        )}
      </div>
      <div
        data-testid="clean-text"
        onMouseOver={(e) => setHovered(hoveredChipId(e.target))}
        onMouseLeave={() => setHovered(null)}
        className="min-h-0 flex-1 overflow-auto whitespace-pre-wrap break-words px-4 py-3 text-[14.5px] leading-7 text-ink"
      >
        {chunks.map((chunk, i) => (
          <PreviewChunk key={chunk.start} chunk={chunk} eager={i < EAGER_CHUNKS} mode={mode} />
        ))}
      </div>
    </section>
  );
}
