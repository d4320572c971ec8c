// The restore tab: an AI assistant's answer goes in, the session's
// placeholders come back out as the original values, highlighted.
import { Check, Copy, Download, RotateCcw } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { copyRestoredFlow, restoreFlow, saveRestoredFlow } from "../flows/restore";
import { useUi } from "../store/store";
import { restorationSegments } from "./review/segments";

export const RESTORE_SAVED_MS = 2500;
export const RESTORE_COPIED_MS = 2000;

const FORMATS = [
  { value: "pdf", label: "PDF" },
  { value: "docx", label: "DOCX" },
  { value: "txt", label: "Plain Text (.txt)" },
] as const;

function useTimedFlag(ms: number): [boolean, () => void] {
  const [on, setOn] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);
  return [
    on,
    () => {
      if (timer.current !== null) clearTimeout(timer.current);
      setOn(true);
      timer.current = setTimeout(() => setOn(false), ms);
    },
  ];
}

function RestoredText() {
  const result = useUi((s) => s.restoreResult);
  const segments = useMemo(
    () => (result ? restorationSegments(result.restoredText, result.restorations) : []),
    [result],
  );
  if (!result) {
    return (
      <p className="text-sm text-steel">
        Click “Restore Entities” to re-hydrate placeholders back to their original values strictly in RAM, then copy or
        save to your device.
      </p>
    );
  }
  return (
    <div data-testid="restored-text" className="whitespace-pre-wrap break-words text-[14.5px] leading-7 text-ink">
      {segments.map((segment) =>
        segment.kind === "plain" ? (
          segment.text
        ) : (
          <mark
            key={segment.start}
            title={`Restored from ${segment.mark.placeholder}`}
            className="rounded-[3px] bg-emerald-100 px-0.5 text-emerald-950 ring-1 ring-emerald-300"
          >
            {segment.text}
          </mark>
        ),
      )}
    </div>
  );
}

export function RestorePane() {
  const input = useUi((s) => s.restoreInput);
  const setInput = useUi((s) => s.setRestoreInput);
  const result = useUi((s) => s.restoreResult);
  const [format, setFormat] = useState<string>("pdf");
  const [saving, setSaving] = useState(false);
  const [saved, flashSaved] = useTimedFlag(RESTORE_SAVED_MS);
  const [copied, flashCopied] = useTimedFlag(RESTORE_COPIED_MS);
  const area = useRef<HTMLTextAreaElement>(null);
  const restored = result?.restoredText ?? "";

  useEffect(() => area.current?.focus(), []);

  const save = async () => {
    if (restored === "" || saving) return;
    setSaving(true);
    try {
      if (await saveRestoredFlow(restored, format)) flashSaved();
    } finally {
      setSaving(false);
    }
  };

  const copy = async () => {
    if (await copyRestoredFlow(restored)) flashCopied();
  };

  const section = "flex min-h-0 min-w-0 flex-1 flex-col rounded-xl border border-hairline bg-surface";
  const button =
    "flex items-center gap-1.5 rounded-lg border border-hairline px-3 py-1.5 text-sm font-medium hover:bg-mist disabled:opacity-50";
  const unknown = result?.unknownPlaceholders ?? [];

  return (
    <div data-tour="restore-pane" className="flex min-h-0 flex-1 flex-col gap-4 p-6 lg:flex-row">
      <section className={section}>
        <div className="flex items-center justify-between gap-2 border-b border-subtle px-4 py-2.5">
          <h2 className="text-sm font-semibold text-ink">Paste AI Response</h2>
          <button
            type="button"
            disabled={input.trim() === ""}
            onClick={() => void restoreFlow()}
            className="flex items-center gap-1.5 rounded-lg bg-teal px-3 py-1.5 text-sm font-semibold text-white hover:bg-teal-hover disabled:opacity-50"
          >
            <RotateCcw className="h-4 w-4" aria-hidden />
            Restore Entities
          </button>
        </div>
        <textarea
          ref={area}
          value={input}
          onChange={(e) => setInput(e.target.value)}
          aria-label="Paste AI Response"
          placeholder="Paste the LLM response containing [PERSON_1], [ORG_1], [IBAN_1] placeholders here..."
          className="min-h-40 flex-1 resize-none rounded-b-xl bg-paper/40 p-4 text-[14.5px] leading-7 text-ink outline-none"
        />
      </section>
      <section className={section}>
        <div className="flex flex-wrap items-center gap-2 border-b border-subtle px-4 py-2.5">
          <h2 className="text-sm font-semibold text-ink">Restored Output</h2>
          {result && (
            <span className="rounded-full bg-emerald-50 px-2.5 py-0.5 text-xs font-medium text-emerald-800" data-testid="restored-count">
              {result.restorations.length} restored
            </span>
          )}
          <div className="ml-auto flex items-center gap-2">
            <select
              aria-label="Save Restored Format"
              value={format}
              onChange={(e) => setFormat(e.target.value)}
              className="rounded-lg border border-hairline bg-surface px-2 py-1.5 text-sm"
            >
              {FORMATS.map((f) => (
                <option key={f.value} value={f.value}>
                  {f.label}
                </option>
              ))}
            </select>
            <button
              type="button"
              disabled={restored === "" || saving}
              onClick={() => void save()}
              className={`${button} ${saved ? "border-emerald-400 bg-emerald-50 text-emerald-800" : ""}`}
            >
              {saved ? <Check className="h-4 w-4" aria-hidden /> : <Download className="h-4 w-4" aria-hidden />}
              {saved ? "Saved" : "Save"}
            </button>
            <button
              type="button"
              disabled={restored === ""}
              onClick={() => void copy()}
              className={`${button} ${copied ? "border-emerald-400 bg-emerald-50 text-emerald-800" : ""}`}
            >
              {copied ? <Check className="h-4 w-4" aria-hidden /> : <Copy className="h-4 w-4" aria-hidden />}
              {copied ? "Copied" : "Copy Restored"}
            </button>
          </div>
        </div>
        {unknown.length > 0 && (
          <div data-testid="unknown-placeholders" className="border-b border-amber-200 bg-amber-50 px-4 py-2 text-sm text-amber-950">
            Unknown or altered placeholders detected:{" "}
            <span className="font-mono">{unknown.map((u) => u.placeholder).join(", ")}</span>
          </div>
        )}
        <div className="min-h-0 flex-1 overflow-auto px-4 py-3">
          <RestoredText />
        </div>
      </section>
    </div>
  );
}
