// Settings dialog: its texts follow the language picked inside it until it
// is saved; the rest of the window follows the saved settings.
import { X } from "lucide-react";
import { useEffect, useState } from "react";
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { textsFor } from "../texts";
import { uiStore, useUi } from "../store/store";
import { LanguageSelect } from "./LanguageSelect";

export function SettingsDialog() {
  const open = useUi((s) => s.settingsOpen);
  const saved = useUi((s) => s.appStatus?.settings.language ?? "en");
  const setOpen = useUi((s) => s.setSettingsOpen);
  const [language, setLanguage] = useState(saved);
  const [busy, setBusy] = useState(false);
  const texts = textsFor(language);

  useEffect(() => {
    if (open) setLanguage(saved);
  }, [open, saved]);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, setOpen]);

  if (!open) return null;

  const save = async () => {
    setBusy(true);
    try {
      const settings = await backend.updateSettings({ language });
      uiStore.getState().setSettings(settings);
      setOpen(false);
    } catch (reason) {
      uiStore.getState().setError(rejectionText(reason));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-ink/30">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="settings-title"
        className="w-[560px] max-w-[calc(100vw-2rem)] rounded-2xl bg-surface p-6 shadow-xl"
      >
        <div className="flex items-center">
          <h2 id="settings-title" className="font-serif text-xl font-bold">
            {texts.settingsModal.title}
          </h2>
          <button
            type="button"
            aria-label={texts.settingsModal.close}
            className="ml-auto rounded p-1 text-steel hover:bg-mist"
            onClick={() => setOpen(false)}
          >
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        <div className="mt-5">
          <LanguageSelect
            id="settings-language"
            label={texts.settingsModal.language}
            value={language}
            onChange={setLanguage}
          />
        </div>
        <div className="mt-6 flex justify-end gap-2">
          <button type="button" className="rounded-lg border border-hairline px-4 py-2 text-sm hover:bg-mist" onClick={() => setOpen(false)}>
            {texts.settingsModal.close}
          </button>
          <button
            type="button"
            disabled={busy}
            className="rounded-lg bg-teal px-4 py-2 text-sm font-semibold text-white hover:bg-teal-hover disabled:opacity-50"
            onClick={() => void save()}
          >
            {texts.settingsModal.save}
          </button>
        </div>
      </div>
    </div>
  );
}
