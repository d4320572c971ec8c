// The wizard's optional model: a download with its progress, or the import of
// a model folder; once the model is in place, one confirmation line.
import { Check, Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { downloadModelFlow, importModelFolderFlow } from "../../flows/wizard";
import { downloadPercent } from "../../onboarding/wizardModel";
import { useUi } from "../../store/store";
import type { TextTable } from "../../texts";

export function ModelBlock({ texts }: { texts: TextTable }) {
  const statusReady = useUi((s) => s.appStatus?.modelReady === true);
  const [ready, setReady] = useState(statusReady);
  const [downloading, setDownloading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const progress = useUi((s) => s.modelDownloadProgress);
  const w = texts.wizard;

  useEffect(() => setReady(statusReady), [statusReady]);

  const download = async () => {
    setError(null);
    setDownloading(true);
    const failure = await downloadModelFlow(() => setReady(true));
    if (failure !== null) setError(failure);
    setDownloading(false);
  };

  const importFolder = async () => {
    setError(null);
    const failure = await importModelFolderFlow(() => setReady(true));
    if (failure !== null) setError(failure);
  };

  if (ready) {
    return (
      <p className="flex items-center gap-2 rounded-xl border border-emerald-300 bg-emerald-50 px-3 py-2 text-sm text-emerald-950">
        <Check className="h-4 w-4 text-emerald-700" aria-hidden />
        {w.modelReady}
      </p>
    );
  }
  const percent = downloadPercent(progress);
  const button =
    "inline-flex items-center gap-2 rounded-lg border border-hairline bg-surface px-3 py-2 text-sm font-medium text-ink hover:bg-mist disabled:opacity-50";
  return (
    <div className="rounded-xl border border-hairline bg-surface p-3" data-testid="wizard-model">
      <h3 className="text-sm font-semibold text-ink">{w.modelOptionalTitle}</h3>
      <p className="mt-0.5 text-xs text-steel">{w.step2Desc}</p>
      <div className="mt-2.5 flex flex-wrap gap-2">
        <button type="button" className={button} disabled={downloading} onClick={() => void download()}>
          {downloading && <Loader2 className="h-4 w-4 animate-spin" aria-hidden />}
          {downloading ? w.downloading : w.downloadBtn}
        </button>
        <button type="button" className={button} disabled={downloading} onClick={() => void importFolder()}>
          {w.importModelBtn}
        </button>
      </div>
      {downloading && (
        <div className="mt-2.5" data-testid="wizard-download-progress">
          <div
            className="h-1.5 w-full overflow-hidden rounded-full bg-mist"
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={percent}
          >
            <div className="h-full rounded-full bg-teal transition-[width]" style={{ width: `${percent}%` }} />
          </div>
          <p className="mt-1 font-mono text-xs text-steel">
            {progress?.fileName ?? "..."} — {percent}%
          </p>
        </div>
      )}
      {error !== null && (
        <p className="mt-2 text-sm text-rose-700" role="alert" data-testid="wizard-model-error">
          {error}
        </p>
      )}
    </div>
  );
}
