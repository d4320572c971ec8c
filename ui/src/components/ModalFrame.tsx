// The frame of a modal dialog: a backdrop that closes it on a press outside
// the panel, the panel, and a header with the title and a close button. The
// dialogs keep their own sizes and colours in `classes`.
import { X } from "lucide-react";
import type { ReactNode } from "react";

export interface ModalFrameClasses {
  backdrop: string;
  panel: string;
  header: string;
  title: string;
}

export function ModalFrame({
  titleId,
  title,
  heading: Heading = "h2",
  closeLabel,
  onClose,
  classes,
  testId,
  children,
  outside,
}: {
  titleId: string;
  title: ReactNode;
  heading?: "h2" | "h3";
  closeLabel: string;
  onClose(): void;
  classes: ModalFrameClasses;
  testId?: string;
  children: ReactNode;
  /** Drawn over the backdrop beside the panel (a dialog opened from this one). */
  outside?: ReactNode;
}) {
  return (
    <div className={classes.backdrop} onMouseDown={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid={testId}
        className={classes.panel}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className={classes.header}>
          <Heading id={titleId} className={classes.title}>
            {title}
          </Heading>
          <button type="button" aria-label={closeLabel} className="ml-auto rounded p-1 text-steel hover:bg-mist" onClick={onClose}>
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        {children}
      </div>
      {outside}
    </div>
  );
}
