import { CheckCircle2, TriangleAlert } from "lucide-react";
import { useUi } from "../store/store";

export function ToastStrip() {
  const toast = useUi((s) => s.confirmationToast);
  const setToast = useUi((s) => s.setConfirmationToast);
  if (toast === null) return null;
  return (
    <div
      role="status"
      data-testid="toast"
      className="mx-6 mt-2 flex items-center gap-3 rounded-lg border border-emerald-300 bg-emerald-50 px-4 py-1.5 text-sm text-emerald-950"
    >
      <CheckCircle2 className="h-4 w-4 shrink-0 text-emerald-700" aria-hidden />
      <span className="flex-1">{toast}</span>
      <button
        type="button"
        className="rounded px-2 py-0.5 text-xs font-semibold text-emerald-900 hover:bg-emerald-100"
        onClick={() => setToast(null)}
      >
        OK
      </button>
    </div>
  );
}

export function ErrorStrip() {
  const error = useUi((s) => s.errorMsg);
  const setError = useUi((s) => s.setError);
  if (error === null) return null;
  return (
    <div
      role="alert"
      data-testid="error"
      className="mx-6 mt-2 flex items-center gap-3 rounded-lg border border-rose-300 bg-rose-50 px-4 py-1.5 text-sm text-rose-950"
    >
      <TriangleAlert className="h-4 w-4 shrink-0 text-rose-700" aria-hidden />
      <span className="flex-1 whitespace-pre-wrap">{error}</span>
      <button
        type="button"
        className="rounded px-2 py-0.5 text-xs font-semibold text-rose-900 hover:bg-rose-100"
        onClick={() => setError(null)}
      >
        Dismiss
      </button>
    </div>
  );
}
