// The guided tour's layer: a highlight around the step's anchor (the rest of
// the window dimmed) and a popover beside it. The layer takes all pointer
// input, so the user moves through the tour with its own buttons.
import { Loader2, X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { endTourFlow, tourBack, tourNext } from "../flows/tour";
import {
  INITIAL_POPOVER,
  placeTourPopover,
  TOUR_ANCHORS,
  TOUR_STEPS,
  tourHighlightRect,
} from "../onboarding/tourGeometry";
import type { Rect } from "../onboarding/tourGeometry";
import { useUi } from "../store/store";
import { fill } from "../texts";
import { useTexts } from "./useTexts";

const DIM = "rgba(15, 23, 24, 0.48)";
const GLIDE = "motion-safe:transition-all motion-safe:duration-200 motion-safe:ease-out";

function anchorOf(step: number): HTMLElement | null {
  const name = TOUR_ANCHORS[step];
  return name ? document.querySelector<HTMLElement>(`[data-tour="${name}"]`) : null;
}

export function GuidedTour() {
  const texts = useTexts();
  const t = texts.guidedTour;
  const step = useUi((s) => s.tourStep);
  const busy = useUi((s) => s.tourBusy);
  const popoverRef = useRef<HTMLDivElement>(null);
  const [highlight, setHighlight] = useState<Rect | null>(null);
  const [place, setPlace] = useState(INITIAL_POPOVER);

  const measure = useCallback(
    (scroll: boolean) => {
      const anchor = anchorOf(step);
      if (scroll) anchor?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
      const W = window.innerWidth;
      const H = window.innerHeight;
      const rect = tourHighlightRect(anchor ? anchor.getBoundingClientRect() : null, W, H);
      const pop = popoverRef.current?.getBoundingClientRect();
      setHighlight(rect);
      setPlace(placeTourPopover(rect, pop?.width ?? 0, pop?.height ?? 0, W, H));
    },
    [step],
  );

  // On every step: scroll the anchor into view and place both, then again on
  // the next two frames, once layout has settled.
  useLayoutEffect(() => {
    measure(true);
    let second = 0;
    const first = requestAnimationFrame(() => {
      measure(true);
      second = requestAnimationFrame(() => measure(false));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [measure]);

  useEffect(() => {
    const again = () => measure(false);
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(again);
    const anchor = anchorOf(step);
    if (observer) {
      if (anchor) observer.observe(anchor);
      if (popoverRef.current) observer.observe(popoverRef.current);
      observer.observe(document.body);
    }
    window.addEventListener("resize", again);
    window.addEventListener("scroll", again, true);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", again);
      window.removeEventListener("scroll", again, true);
    };
  }, [measure, step]);

  // Escape ends the tour before any other overlay sees it.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      void endTourFlow();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const title = [t.step1Title, t.step2Title, t.step3Title, t.step4Title][step - 1] ?? t.step1Title;
  const body = [t.step1Body, t.step2Body, t.step3Body, t.step4Body][step - 1] ?? t.step1Body;

  return (
    <div
      className="fixed inset-0 z-[80]"
      style={highlight === null ? { background: DIM } : undefined}
      data-testid="tour-layer"
      onMouseDown={(e) => e.preventDefault()}
    >
      {highlight !== null && (
        <div
          data-testid="tour-highlight"
          className={`pointer-events-none absolute rounded-[14px] border-2 border-teal ${GLIDE}`}
          style={{
            top: highlight.top,
            left: highlight.left,
            width: highlight.width,
            height: highlight.height,
            boxShadow: `0 0 0 9999px ${DIM}, 0 0 0 3px rgba(29, 91, 99, 0.22)`,
          }}
        />
      )}
      <div
        ref={popoverRef}
        role="dialog"
        aria-modal="true"
        aria-label={t.dialogLabel}
        aria-describedby="tour-body"
        data-testid="tour-popover"
        onMouseDown={(e) => e.stopPropagation()}
        className={`absolute w-[calc(100vw-32px)] max-w-[340px] rounded-2xl bg-paper p-4 shadow-2xl ${GLIDE}`}
        style={{ top: place.top, left: place.left }}
      >
        <div className="flex items-center">
          <span className="rounded-full bg-teal px-2.5 py-0.5 font-mono text-xs font-semibold text-white" data-testid="tour-counter">
            {fill(t.stepCounter, { step, total: TOUR_STEPS })}
          </span>
          <button
            type="button"
            aria-label={t.close}
            title={t.close}
            className="ml-auto rounded p-1 text-steel hover:bg-mist"
            onClick={() => void endTourFlow()}
          >
            <X className="h-4 w-4" aria-hidden />
          </button>
        </div>
        <h2 className="mt-2 font-serif text-lg font-semibold text-ink">{title}</h2>
        <p id="tour-body" className="mt-1 text-sm text-steel">
          {body}
        </p>
        <div className="mt-4 flex items-center gap-2">
          <button
            type="button"
            className="text-sm font-medium text-steel underline-offset-2 hover:underline disabled:opacity-50"
            disabled={busy}
            onClick={() => void endTourFlow()}
          >
            {t.skip}
          </button>
          {step >= 2 && (
            <button
              type="button"
              className="ml-auto rounded-lg border border-hairline bg-surface px-3 py-1.5 text-sm font-medium hover:bg-mist disabled:opacity-50"
              disabled={busy}
              onClick={() => void tourBack()}
            >
              {t.back}
            </button>
          )}
          <button
            type="button"
            className={`${step >= 2 ? "" : "ml-auto"} inline-flex items-center gap-1.5 rounded-lg bg-teal px-3.5 py-1.5 text-sm font-semibold text-white hover:bg-teal-hover disabled:opacity-50`}
            disabled={busy}
            onClick={() => void tourNext()}
          >
            {busy && <Loader2 className="h-4 w-4 animate-spin" aria-hidden />}
            {step >= TOUR_STEPS ? t.done : t.next}
          </button>
        </div>
      </div>
    </div>
  );
}
