import { CheckCircle2, TriangleAlert } from "lucide-react";
import type { LucideIcon } from "lucide-react";
import { useUi } from "../store/store";

// A message strip under the header: its icon, the message and the button
// that takes it away. The tones are whole class names, so that the style
// sheet's build finds them.
const TONES = {
  ok: {
    strip: "border-emerald-300 bg-emerald-50 text-emerald-950",
    icon: "text-emerald-700",
    button: "text-emerald-900 hover:bg-emerald-100",
  },
  error: {
    strip: "border-rose-300 bg-rose-50 text-rose-950",
    icon: "text-rose-700",
    button: "text-rose-900 hover:bg-rose-100",
  },
};

function Strip({
  role,
  testId,
  tone,
  Icon,
  message,
  messageClass,
  button,
  onDismiss,
}: {
  role: "status" | "alert";
  testId: string;
  tone: keyof typeof TONES;
  Icon: LucideIcon;
  message: string;
  messageClass: string;
  button: string;
  onDismiss(): void;
}) {
  const t = TONES[tone];
  return (
    <div
      role={role}
      data-testid={testId}
      className={`mx-6 mt-2 flex items-center gap-3 rounded-lg border ${t.strip} px-4 py-1.5 text-sm`}
    >
      <Icon className={`h-4 w-4 shrink-0 ${t.icon}`} aria-hidden />
      <span className={messageClass}>{message}</span>
      <button type="button" className={`rounded px-2 py-0.5 text-xs font-semibold ${t.button}`} onClick={onDismiss}>
        {button}
      </button>
    </div>
  );
}

export function ToastStrip() {
  const toast = useUi((s) => s.confirmationToast);
  const setToast = useUi((s) => s.setConfirmationToast);
  if (toast === null) return null;
  return (
    <Strip
      role="status"
      testId="toast"
      tone="ok"
      Icon={CheckCircle2}
      message={toast}
      messageClass="flex-1"
      button="OK"
      onDismiss={() => setToast(null)}
    />
  );
}

export function ErrorStrip() {
  const error = useUi((s) => s.errorMsg);
  const setError = useUi((s) => s.setError);
  if (error === null) return null;
  return (
    <Strip
      role="alert"
      testId="error"
      tone="error"
      Icon={TriangleAlert}
      message={error}
      messageClass="flex-1 whitespace-pre-wrap"
      button="Dismiss"
      onDismiss={() => setError(null)}
    />
  );
}
