import { FilePlus2, Trash2 } from "lucide-react";
import { useEffect } from "react";
import { pickAndScrubFlow } from "../flows/scrub";
import { wipeSessionFlow } from "../flows/wipe";
import { isModeSwitchVisible } from "../store/rules";
import { useUi } from "../store/store";
import { ModeComparisonPopover } from "./ModeComparisonPopover";

export function WorkspaceHeader() {
  const visibility = useUi((s) => s.appStatus?.settings.modeToggleVisibility);
  const original = useUi((s) => s.originalText);
  const name = useUi((s) => s.sourceName);
  const pages = useUi((s) => s.stats?.pageCount);
  const mode = useUi((s) => s.workflowMode);
  const setMode = useUi((s) => s.setWorkflowMode);
  const scrubbing = useUi((s) => s.isScrubbing);
  const shown = isModeSwitchVisible(visibility, original, name, pages);

  useEffect(() => {
    if (!shown && mode !== "ai_safe") setMode("ai_safe");
  }, [shown, mode, setMode]);

  const pill = (on: boolean) =>
    `rounded-full px-3.5 py-1.5 text-sm font-medium transition ${on ? "bg-teal text-white" : "text-ink hover:bg-mist"}`;

  return (
    <header className="flex h-14 shrink-0 items-center gap-4 border-b border-subtle bg-surface px-6">
      {shown && (
        <div role="group" aria-label="Workflow Mode" className="flex rounded-full border border-hairline p-0.5">
          <button type="button" className={pill(mode === "ai_safe")} aria-pressed={mode === "ai_safe"} onClick={() => setMode("ai_safe")}>
            AI Safe Mode
          </button>
          <button
            type="button"
            className={pill(mode === "share_safe")}
            aria-pressed={mode === "share_safe"}
            onClick={() => setMode("share_safe")}
          >
            Share Safe Mode
          </button>
        </div>
      )}
      {shown && <ModeComparisonPopover />}
      <div className="ml-auto flex items-center gap-2">
        {original !== "" && (
          <button
            type="button"
            disabled={scrubbing}
            className="flex items-center gap-1.5 rounded-lg border border-hairline px-3 py-1.5 text-sm hover:bg-mist disabled:opacity-50"
            onClick={() => void pickAndScrubFlow()}
          >
            <FilePlus2 className="h-4 w-4" aria-hidden />
            New File
          </button>
        )}
        <button
          type="button"
          disabled={original === ""}
          className="flex items-center gap-1.5 rounded-lg border border-hairline px-3 py-1.5 text-sm hover:bg-mist disabled:opacity-40"
          onClick={() => void wipeSessionFlow()}
        >
          <Trash2 className="h-4 w-4" aria-hidden />
          Wipe Session
        </button>
      </div>
    </header>
  );
}
