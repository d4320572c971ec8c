import { Info } from "lucide-react";
import { HoverPopoverHolder, useHoverPopover } from "./HoverPopover";

export function ModeComparisonPopover() {
  const popover = useHoverPopover();
  return (
    <HoverPopoverHolder popover={popover} className="flex items-center gap-2">
      <button
        type="button"
        aria-label="Compare AI Safe Mode and Share Safe Mode"
        className="flex h-7 w-7 items-center justify-center rounded-full border border-hairline text-steel hover:bg-mist"
        {...popover.triggerProps}
      >
        <Info className="h-3.5 w-3.5" aria-hidden />
      </button>
      <span className="hidden text-xs text-steel 2xl:inline">
        AI Safe: reversible tokens for LLMs · Share Safe: permanent PDF burn-in
      </span>
      {popover.open && (
        <div
          role="dialog"
          aria-label="Workflow Mode Comparison"
          style={{ width: 480, maxWidth: "calc(100vw - 280px)" }}
          className="absolute left-0 top-9 z-40 grid gap-3 rounded-xl border border-hairline bg-surface p-4 text-sm shadow-xl sm:grid-cols-2"
        >
          <div className="rounded-lg bg-teal/5 p-3">
            <h3 className="font-semibold text-ink">AI Safe Mode</h3>
            <p className="mt-1 text-xs leading-5 text-steel">
              Replaces private entities with reversible placeholders (
              <span className="font-mono text-teal">[PERSON_1]</span>, <span className="font-mono text-teal">[IBAN_1]</span>)
              stored only in RAM so you can paste safely into ChatGPT/Claude/Gemini and restore real names afterward.
            </p>
          </div>
          <div className="rounded-lg bg-mist p-3">
            <h3 className="font-semibold text-ink">Share Safe Mode</h3>
            <p className="mt-1 text-xs leading-5 text-steel">
              Permanently burns solid redaction bars into exported PDF pixels, strips metadata/annotations, and runs an
              automated leak check before saving.
            </p>
          </div>
        </div>
      )}
    </HoverPopoverHolder>
  );
}
