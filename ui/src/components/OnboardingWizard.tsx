// First-run wizard: marks onboarding complete with one settings write.
import { useState } from "react";
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { textsFor } from "../texts";
import { uiStore, useUi } from "../store/store";
import { LanguageSelect } from "./LanguageSelect";
import { Logo } from "./Sidebar";

export function OnboardingWizard({ mode }: { mode: "first-run" | "reopen" }) {
  const saved = useUi((s) => s.appStatus?.settings.language ?? "en");
  const [language, setLanguage] = useState(saved);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const texts = textsFor(language);

  const finish = async () => {
    setBusy(true);
    setError(null);
    try {
      const settings = await backend.updateSettings({ language, onboardingComplete: true });
      const ui = uiStore.getState();
      ui.setSettings(settings);
      if (mode === "reopen") ui.setOnboardingWizardOpen(false);
    } catch (reason) {
      setError(rejectionText(reason));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-paper p-6" data-testid="wizard">
      <div className="w-[620px] max-w-full rounded-2xl border border-hairline bg-surface p-8 shadow-sm">
        <Logo />
        <h1 className="mt-4 font-serif text-2xl font-bold">{texts.wizard.title}</h1>
        <p className="mt-1 text-sm text-steel">{texts.wizard.subtitle}</p>
        <div className="mt-6">
          <LanguageSelect id="wizard-language" label={texts.settingsModal.language} value={language} onChange={setLanguage} />
        </div>
        {error !== null && (
          <p role="alert" className="mt-4 rounded-lg bg-rose-50 px-3 py-2 text-sm text-rose-900">
            {error}
          </p>
        )}
        <div className="mt-8 flex justify-end">
          <button
            type="button"
            disabled={busy}
            className="rounded-lg bg-teal px-5 py-2 text-sm font-semibold text-white hover:bg-teal-hover disabled:opacity-50"
            onClick={() => void finish()}
          >
            {texts.wizard.finishSetup}
          </button>
        </div>
      </div>
    </div>
  );
}
