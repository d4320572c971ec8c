// One chunk of a pane's text as a block of its own. The browser skips laying
// out chunks that are off screen, and a chunk re-renders only when one of
// its runs is drawn differently, which keeps long documents responsive.
import type { CSSProperties, ReactNode } from "react";
import type { Chunk as ChunkData } from "./segments";

export function chunkStyle(chunk: ChunkData<unknown>): CSSProperties {
  let chars = 0;
  let lines = 1;
  for (const segment of chunk.segments) {
    chars += segment.text.length;
    for (let i = segment.text.indexOf("\n"); i >= 0; i = segment.text.indexOf("\n", i + 1)) lines++;
  }
  // A first guess of the height (28 px lines, about 90 characters a line);
  // "auto" lets the browser remember the real one once it has drawn it.
  const guess = Math.max(lines, Math.ceil(chars / 90)) * 28;
  return { contentVisibility: "auto", containIntrinsicSize: `auto ${guess}px` };
}

export function ChunkBlock({ chunk, children }: { chunk: ChunkData<unknown>; children: ReactNode }) {
  return <div style={chunkStyle(chunk)}>{children}</div>;
}
