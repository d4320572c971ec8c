import { Info } from "lucide-react";
import { HoverPopoverHolder, useHoverPopover } from "./HoverPopover";

export function OfflineBadge() {
  const popover = useHoverPopover();
  return (
    <HoverPopoverHolder popover={popover} className="inline-block">
      <button
        type="button"
        className="inline-flex items-center gap-1.5 rounded-full border border-hairline bg-surface px-2.5 py-1 text-xs text-ink"
        {...popover.triggerProps}
      >
        <span className="h-2 w-2 rounded-full bg-teal" aria-hidden />
        100% Offline
        <Info className="h-3 w-3 text-steel" aria-hidden />
      </button>
      {popover.open && (
        <div
          role="tooltip"
          style={{ width: 216 }}
          className="absolute bottom-9 left-0 z-40 rounded-lg bg-ink p-3 text-xs text-white shadow-xl"
        >
          <div className="font-semibold">Local Privacy Guarantees</div>
          <ul className="mt-1.5 space-y-1 text-white/85">
            <li>RAM-only processing — nothing written to disk</li>
            <li>Zero network calls during redaction</li>
            <li>Session vault wiped automatically on close</li>
          </ul>
        </div>
      )}
    </HoverPopoverHolder>
  );
}
