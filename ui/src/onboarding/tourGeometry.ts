// Where the tour's highlight and popover go. Pure functions of the anchor's
// box and the window size, so the placement rules are testable without a browser.

/** The element each tour step points at, by its data-tour attribute. */
export const TOUR_ANCHORS: Record<number, string> = {
  1: "upload-dropzone",
  2: "original-pane",
  3: "send-ai-actions",
  4: "restore-pane",
};
export const TOUR_STEPS = 4;

export const HIGHLIGHT_PADDING = 6;
export const VIEWPORT_MARGIN = 16;
export const POPOVER_GAP = 14;
export const FALLBACK_POPOVER = { width: 340, height: 196 };
export const EDGE_MIN = 4;
export const INITIAL_POPOVER = { top: 80, left: 24 };

export interface Box {
  top: number;
  left: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

export interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

/** The padded highlight, kept a few pixels inside the window; none for a missing or empty anchor. */
export function tourHighlightRect(box: Box | null, windowWidth: number, windowHeight: number): Rect | null {
  if (box === null || box.width <= 0 || box.height <= 0) return null;
  const top = Math.max(EDGE_MIN, box.top - HIGHLIGHT_PADDING);
  const left = Math.max(EDGE_MIN, box.left - HIGHLIGHT_PADDING);
  const right = Math.min(windowWidth - EDGE_MIN, box.right + HIGHLIGHT_PADDING);
  const bottom = Math.min(windowHeight - EDGE_MIN, box.bottom + HIGHLIGHT_PADDING);
  return { top, left, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

function clamp(v: number, lo: number, hi: number): number {
  return hi < lo ? lo : Math.max(lo, Math.min(v, hi));
}

/**
 * The popover goes below the highlight when it fits there and there is at
 * least as much room as above; else above, right, left; else bottom centre.
 */
export function placeTourPopover(
  highlight: Rect | null,
  width: number,
  height: number,
  windowWidth: number,
  windowHeight: number,
): { top: number; left: number } {
  const w = width > 0 ? width : FALLBACK_POPOVER.width;
  const h = height > 0 ? height : FALLBACK_POPOVER.height;
  const W = windowWidth;
  const H = windowHeight;
  const maxTop = H - h - VIEWPORT_MARGIN;
  const maxLeft = W - w - VIEWPORT_MARGIN;
  if (highlight === null) {
    return {
      top: clamp((H - h) / 2, VIEWPORT_MARGIN, maxTop),
      left: clamp((W - w) / 2, VIEWPORT_MARGIN, maxLeft),
    };
  }
  const r = highlight.left + highlight.width;
  const b = highlight.top + highlight.height;
  const cx = highlight.left + highlight.width / 2;
  const cy = highlight.top + highlight.height / 2;
  const below = H - (b + POPOVER_GAP) - VIEWPORT_MARGIN;
  const above = highlight.top - POPOVER_GAP - VIEWPORT_MARGIN;
  const right = W - (r + POPOVER_GAP) - VIEWPORT_MARGIN;
  const left = highlight.left - POPOVER_GAP - VIEWPORT_MARGIN;
  let top: number;
  let x: number;
  if (below >= h && below >= above) {
    top = b + POPOVER_GAP;
    x = cx - w / 2;
  } else if (above >= h) {
    top = highlight.top - POPOVER_GAP - h;
    x = cx - w / 2;
  } else if (below >= h) {
    top = b + POPOVER_GAP;
    x = cx - w / 2;
  } else if (right >= w) {
    top = cy - h / 2;
    x = r + POPOVER_GAP;
  } else if (left >= w) {
    top = cy - h / 2;
    x = highlight.left - POPOVER_GAP - w;
  } else {
    top = H - h - VIEWPORT_MARGIN - 8;
    x = (W - w) / 2;
  }
  return { top: clamp(top, VIEWPORT_MARGIN, maxTop), left: clamp(x, VIEWPORT_MARGIN, maxLeft) };
}
