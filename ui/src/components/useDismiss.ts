// Closes an open popover or menu on Escape or on a mouse-down outside the
// element that holds it (its trigger included, so a click on the trigger
// toggles rather than closes and reopens).
import { useEffect } from "react";
import type { RefObject } from "react";

export function useDismiss(open: boolean, holder: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    const onDown = (event: MouseEvent) => {
      const node = holder.current;
      if (node && event.target instanceof Node && node.contains(event.target)) return;
      close();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("mousedown", onDown);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("mousedown", onDown);
    };
  }, [open, holder, close]);
}
