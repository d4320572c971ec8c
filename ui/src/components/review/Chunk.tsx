// One chunk of a pane's text as a block of its own. A chunk far from the
// visible part of its pane is drawn only once it scrolls near, the browser
// skips laying out chunks that are off screen, and a chunk re-renders only
// when one of its runs is drawn differently: long documents stay responsive.
import { useEffect, useRef, useState } from "react";
import type { CSSProperties, ReactNode } from "react";
import type { Chunk as ChunkData } from "./segments";

/** Chunks drawn at once, before any scrolling. */
export const EAGER_CHUNKS = 4;
/** How far outside the pane a chunk starts being drawn. */
const NEAR = "2400px 0px";

function heightGuess(chunk: ChunkData<unknown>): number {
  let chars = 0;
  let lines = 1;
  for (const segment of chunk.segments) {
    chars += segment.text.length;
    for (let i = segment.text.indexOf("\n"); i >= 0; i = segment.text.indexOf("\n", i + 1)) lines++;
  }
  // 28 px lines of about 90 characters.
  return Math.max(lines, Math.ceil(chars / 90)) * 28;
}

export function chunkStyle(chunk: ChunkData<unknown>): CSSProperties {
  // "auto" lets the browser remember the real height once it has drawn it.
  return { contentVisibility: "auto", containIntrinsicSize: `auto ${heightGuess(chunk)}px` };
}

export function ChunkBlock({
  chunk,
  eager,
  children,
}: {
  chunk: ChunkData<unknown>;
  eager: boolean;
  children: () => ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(eager || typeof IntersectionObserver === "undefined");
  useEffect(() => {
    const node = ref.current;
    if (shown || !node) return;
    const watch = new IntersectionObserver(
      (entries) => {
        if (!entries.some((e) => e.isIntersecting)) return;
        watch.disconnect();
        setShown(true);
      },
      { root: node.parentElement, rootMargin: NEAR },
    );
    watch.observe(node);
    return () => watch.disconnect();
  }, [shown]);
  return (
    <div
      ref={ref}
      data-chunk-start={chunk.start}
      style={shown ? chunkStyle(chunk) : { height: heightGuess(chunk) }}
    >
      {shown ? children() : null}
    </div>
  );
}
