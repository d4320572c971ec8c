// The licence notices over the settings dialog, loaded once per page load.
import { useEffect } from "react";
import { loadNoticesFlow } from "../../flows/notices";
import { useUi } from "../../store/store";
import type { TextTable } from "../../texts";
import { ModalFrame } from "../ModalFrame";

const FRAME = {
  backdrop: "fixed inset-0 z-[60] flex items-center justify-center bg-ink/45 p-4",
  panel: "flex max-h-[80vh] w-[640px] max-w-full flex-col rounded-2xl bg-surface shadow-xl",
  header: "flex items-center border-b border-subtle px-5 py-3",
  title: "font-serif text-lg font-bold",
};

export function NoticesDialog({ texts, onClose }: { texts: TextTable; onClose(): void }) {
  const m = texts.settingsModal;
  const text = useUi((s) => s.noticesText);
  const loading = useUi((s) => s.noticesLoading);
  useEffect(() => {
    // Once per opening; a failed load closes the notices and is retried on the next click.
    void loadNoticesFlow(onClose);
  }, []);
  return (
    <ModalFrame
      titleId="notices-title"
      title={m.thirdPartyLicensesTitle}
      heading="h3"
      closeLabel={m.thirdPartyLicensesClose}
      onClose={onClose}
      classes={FRAME}
    >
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
    </ModalFrame>
  );
}
