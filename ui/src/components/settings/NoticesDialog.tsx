// The licence notices over the settings dialog, loaded once per page load.
import { X } from "lucide-react";
import { useEffect } from "react";
import { loadNoticesFlow } from "../../flows/notices";
import { useUi } from "../../store/store";
import type { TextTable } from "../../texts";

export function NoticesDialog({ texts, onClose }: { texts: TextTable; onClose(): void }) {
  const m = texts.settingsModal;
  const text = useUi((s) => s.noticesText);
  const loading = useUi((s) => s.noticesLoading);
  useEffect(() => {
    // Once per opening; a failed load closes the notices and is retried on the next click.
    void loadNoticesFlow(onClose);
  }, []);
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center bg-ink/45 p-4" onMouseDown={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="notices-title"
        className="flex max-h-[80vh] w-[640px] max-w-full flex-col rounded-2xl bg-surface shadow-xl"
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className="flex items-center border-b border-subtle px-5 py-3">
          <h3 id="notices-title" className="font-serif text-lg font-bold">
            {m.thirdPartyLicensesTitle}
          </h3>
          <button type="button" aria-label={m.thirdPartyLicensesClose} className="ml-auto rounded p-1 text-steel hover:bg-mist" onClick={onClose}>
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-auto px-5 py-3">
          {text === null ? (
            <p className="text-sm text-steel">{loading ? m.thirdPartyLicensesLoading : ""}</p>
          ) : (
            <pre className="whitespace-pre-wrap break-words font-mono text-xs text-ink" data-testid="notices-text">
              {text}
            </pre>
          )}
        </div>
        <div className="flex justify-end border-t border-subtle px-5 py-3">
          <button type="button" className="rounded-lg border border-hairline px-4 py-1.5 text-sm hover:bg-mist" onClick={onClose}>
            {m.thirdPartyLicensesClose}
          </button>
        </div>
      </div>
    </div>
  );
}
