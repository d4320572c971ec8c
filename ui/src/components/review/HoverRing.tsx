// The teal ring around the chip under the pointer and its counterpart in the
// other pane. One style rule follows `hoveredSpanId`, so hovering never
// re-renders the (possibly huge) panes.
import { useUi } from "../../store/store";

// Span ids are UUIDs; anything else gets no ring rather than a selector
// built from unexpected characters.
const SAFE_ID = /^[A-Za-z0-9_-]+$/;

export function HoverRing() {
  const id = useUi((s) => s.hoveredSpanId);
  if (id === null || !SAFE_ID.test(id)) return null;
  return <style>{`[data-span-id="${id}"]{box-shadow:0 0 0 2px var(--teal);border-radius:4px}`}</style>;
}

/** Pointer tracking for a pane: chips carry `data-span-id`, the pane listens once. */
export function hoveredChipId(target: EventTarget | null): string | null {
  if (!(target instanceof Element)) return null;
  return target.closest("[data-span-id]")?.getAttribute("data-span-id") ?? null;
}
