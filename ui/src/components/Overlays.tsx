import { FileUp, Loader2 } from "lucide-react";
import { progressText } from "../texts";
import { useUi } from "../store/store";
import { useTexts } from "./useTexts";

export function ScrubbingOverlay() {
  const texts = useTexts();
  const stage = useUi((s) => s.scrubStage);
  const meta = useUi((s) => s.scrubMeta);
  const pages = meta?.pageCount;
  const subtitle =
    (pages !== null && pages !== undefined
      ? `${pages}p (${meta?.ocrUsed ? texts.ocrUsed : texts.digitalPdf}) — `
      : "") + texts.progress.workingSubtitle;
  return (
    <div
      data-testid="scrubbing-overlay"
      className="fixed inset-0 z-50 flex items-center justify-center bg-ink/30 backdrop-blur-[2px]"
    >
      <div className="w-[420px] rounded-2xl bg-surface p-6 text-center shadow-xl" role="status" aria-live="polite">
        <Loader2 className="mx-auto h-8 w-8 animate-spin text-teal" aria-hidden />
        <p className="mt-4 font-semibold text-ink">{progressText(texts, stage)}</p>
        <p className="mt-1 text-sm text-steel">{subtitle}</p>
        <div className="mt-4 h-1.5 w-full overflow-hidden rounded-full bg-mist">
          <div className="h-full w-1/2 animate-pulse rounded-full bg-teal" />
        </div>
      </div>
    </div>
  );
}

export function DropOverlay() {
  const texts = useTexts();
  return (
    <div
      data-testid="drop-overlay"
      className="pointer-events-none fixed inset-0 z-40 flex items-center justify-center bg-teal/10 p-8"
    >
      <div className="flex h-full w-full flex-col items-center justify-center rounded-3xl border-2 border-dashed border-teal bg-surface/80">
        <FileUp className="h-10 w-10 text-teal" aria-hidden />
        <p className="mt-3 font-serif text-2xl font-semibold text-ink">{texts.dropPdfTitle}</p>
        <p className="mt-1 text-sm text-steel">{texts.dropPdfSub}</p>
      </div>
    </div>
  );
}
