// A trigger whose popover shows while the pointer is over it, while it has
// the focus, or after a click (until Escape or a mouse-down outside).
import { useCallback, useRef, useState } from "react";
import type { ReactNode } from "react";
import { useDismiss } from "./useDismiss";

export function useHoverPopover() {
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [clicked, setClicked] = useState(false);
  const holder = useRef<HTMLDivElement>(null);
  const open = hovered || focused || clicked;
  const close = useCallback(() => {
    setHovered(false);
    setFocused(false);
    setClicked(false);
  }, []);
  useDismiss(open, holder, close);
  return {
    open,
    holder,
    holderProps: {
      onMouseEnter: () => setHovered(true),
      onMouseLeave: () => setHovered(false),
    },
    triggerProps: {
      onFocus: () => setFocused(true),
      onBlur: () => setFocused(false),
      onClick: () => setClicked((c) => !c),
      "aria-expanded": open,
    },
  };
}

export function HoverPopoverHolder({
  popover,
  className,
  children,
}: {
  popover: ReturnType<typeof useHoverPopover>;
  className?: string;
  children: ReactNode;
}) {
  return (
    <div ref={popover.holder} className={`relative ${className ?? ""}`} {...popover.holderProps}>
      {children}
    </div>
  );
}
