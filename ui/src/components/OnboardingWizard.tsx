// The setup wizard: language, packs, how visible the PDF black-out switch is,
// the AI shortcuts and the optional local model. Its answers reach the
// settings in one write at the end (flows/wizard.ts). On a first start it
// fills the window and cannot be closed; reopened from the settings it is a
// dialog.
import { Loader2, Route, Sparkles, X } from "lucide-react";
import { useEffect, useState } from "react";
import { saveLanguageFlow } from "../flows/settings";
import { closeWizard, finishWizardFlow } from "../flows/wizard";
import { togglePack } from "../onboarding/packChoice";
import { initialChoices } from "../onboarding/wizardModel";
import type { WizardChoices, WizardMode } from "../onboarding/wizardModel";
import { PACK_ORDER } from "../store/rules";
import { useUi } from "../store/store";
import { textsFor } from "../texts";
import type { TextTable } from "../texts";
import type { ModeToggleVisibility } from "../types";
import { ModeToggleChoices } from "./ModeToggleChoices";
import { PackChecklist } from "./PackChecklist";
import { SwitchRow } from "./SwitchRow";
import { ModelBlock } from "./wizard/ModelBlock";
import { ErrorStrip } from "./Strips";

const WIZARD_LANGUAGES = [
  { code: "en", label: "EN" },
  { code: "fr", label: "FR" },
  { code: "nl", label: "NL" },
  { code: "de", label: "DE" },
];

function Mascot() {
  return (
    <svg
      className="quorvel-mascot-entrance h-16 w-16 shrink-0"
      viewBox="0 0 64 64"
      role="img"
      aria-label="Quorvel"
      data-testid="wizard-mascot"
    >
      <rect x="8" y="12" width="48" height="42" rx="14" fill="var(--teal)" />
      <rect x="14" y="22" width="36" height="9" rx="4.5" fill="var(--ink)" />
      <circle cx="24" cy="26.5" r="2.5" fill="#fff" />
      <circle cx="40" cy="26.5" r="2.5" fill="#fff" />
      <path d="M24 40 q8 6 16 0" stroke="#fff" strokeWidth="3" fill="none" strokeLinecap="round" />
      <rect x="29" y="4" width="6" height="9" rx="3" fill="var(--ink)" />
    </svg>
  );
}

function modeLabel(texts: TextTable, mode: ModeToggleVisibility): string {
  const w = texts.wizard;
  return mode === "auto" ? w.modeToggleAuto : mode === "hide" ? w.modeToggleHide : w.modeToggleAlways;
}

function modeHint(texts: TextTable, mode: ModeToggleVisibility): string {
  const w = texts.wizard;
  return mode === "auto" ? w.modeToggleHintAuto : mode === "hide" ? w.modeToggleHintHide : w.modeToggleHintAlways;
}

export function OnboardingWizard({ mode }: { mode: WizardMode }) {
  const status = useUi((s) => s.appStatus);
  const activePack = useUi((s) => s.activePack);
  // The choices start from what the store holds when the wizard opens.
  const [initial] = useState(() => initialChoices(mode, status, activePack));
  const [step, setStep] = useState<1 | 2>(1);
  const [choices, setChoices] = useState<WizardChoices>(initial);
  const saving = useUi((s) => s.wizardSaving);
  const texts = textsFor(choices.language);
  const w = texts.wizard;

  const close = () => {
    if (mode === "reopen") closeWizard();
  };

  useEffect(() => {
    if (mode !== "reopen") return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") closeWizard();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [mode]);

  const chooseLanguage = (language: string) => {
    setChoices((c) => ({ ...c, language }));
    void saveLanguageFlow(language);
  };

  const finish = (picked: WizardChoices, thenTour: boolean) => void finishWizardFlow(picked, thenTour);

  const useDefaults = () =>
    finish({ language: choices.language, packs: initial.packs, modeToggle: "auto", showAiShortcuts: true }, false);

  const quick =
    "rounded-full border border-hairline bg-surface px-3 py-1 text-xs font-medium text-ink hover:bg-mist";
  const primary =
    "inline-flex items-center gap-2 rounded-lg bg-teal px-4 py-2 text-sm font-semibold text-white hover:bg-teal-hover disabled:opacity-50";
  const secondary =
    "inline-flex items-center gap-2 rounded-lg border border-hairline bg-surface px-4 py-2 text-sm font-medium text-ink hover:bg-mist disabled:opacity-50";
  const link = "text-sm font-medium text-teal underline-offset-2 hover:underline disabled:opacity-50";

  const card = (
    <div
      role={mode === "reopen" ? "dialog" : undefined}
      aria-modal={mode === "reopen" ? true : undefined}
      aria-labelledby="wizard-title"
      className="relative flex max-h-[calc(100vh-2rem)] w-[640px] max-w-full flex-col rounded-2xl border border-hairline bg-paper shadow-xl"
      onMouseDown={(e) => e.stopPropagation()}
    >
      <header className="flex items-start gap-3 border-b border-subtle px-6 pt-5 pb-4">
        <Sparkles className="mt-1 h-6 w-6 shrink-0 text-teal" aria-hidden />
        <div className="min-w-0 flex-1">
          <h1 id="wizard-title" className="font-serif text-2xl font-bold text-ink">
            {w.title}
          </h1>
          <p className="mt-0.5 text-sm text-steel">{w.subtitle}</p>
        </div>
        <select
          aria-label={texts.settingsModal.language}
          value={WIZARD_LANGUAGES.some((l) => l.code === choices.language) ? choices.language : "en"}
          onChange={(e) => chooseLanguage(e.target.value)}
          className="rounded-lg border border-hairline bg-surface px-2 py-1 text-sm"
        >
          {WIZARD_LANGUAGES.map((l) => (
            <option key={l.code} value={l.code}>
              {l.label}
            </option>
          ))}
        </select>
        {mode === "reopen" && (
          <button
            type="button"
            aria-label={texts.cancel}
            className="rounded p-1 text-steel hover:bg-mist disabled:opacity-50"
            disabled={saving}
            onClick={close}
          >
            <X className="h-5 w-5" aria-hidden />
          </button>
        )}
      </header>
      <div className="flex gap-1.5 px-6 pt-3" aria-hidden data-testid="wizard-steps">
        {[1, 2].map((n) => (
          <span key={n} className={`h-1.5 flex-1 rounded-full ${n <= step ? "bg-teal" : "bg-mist"}`} />
        ))}
      </div>

      <div className="min-h-0 flex-1 overflow-auto px-6 py-4">
        {step === 1 ? (
          <section>
            <div className="flex items-start gap-4">
              <Mascot />
              <div>
                <h2 className="font-serif text-lg font-semibold text-ink">{w.packsTitle}</h2>
                <p className="mt-0.5 text-sm text-steel">{w.packsDesc}</p>
                <p className="mt-1 text-xs text-steel">{texts.detectionLanguagesNote}</p>
              </div>
            </div>
            <div className="mt-3 flex gap-2">
              <button type="button" className={quick} onClick={() => setChoices((c) => ({ ...c, packs: ["general"] }))}>
                {w.justGeneral}
              </button>
              <button type="button" className={quick} onClick={() => setChoices((c) => ({ ...c, packs: [...PACK_ORDER] }))}>
                {w.selectAll}
              </button>
            </div>
            <div className="mt-3">
              <PackChecklist
                texts={texts}
                selected={choices.packs}
                onToggle={(id) => setChoices((c) => ({ ...c, packs: togglePack(c.packs, id) }))}
              />
            </div>
            <p className="mt-3 text-xs text-steel">{w.autoDetectPackHint}</p>
            {choices.packs.length === 1 && (
              <p className="mt-1 text-xs font-medium text-amber-800" data-testid="wizard-at-least-one">
                {w.atLeastOnePack}
              </p>
            )}
          </section>
        ) : (
          <section className="space-y-4">
            <div>
              <h2 className="font-serif text-lg font-semibold text-ink">{w.simplicityTitle}</h2>
              <p className="mt-0.5 text-sm text-steel">{w.simplicityDesc}</p>
            </div>
            <fieldset className="rounded-xl border border-hairline bg-surface p-3">
              <legend className="px-1 text-sm font-semibold text-ink">{w.modeToggleTitle}</legend>
              <p className="text-xs text-steel">{w.modeToggleDesc}</p>
              <ModeToggleChoices
                name="wizard-mode-toggle"
                value={choices.modeToggle}
                onChange={(modeToggle) => setChoices((c) => ({ ...c, modeToggle }))}
                labelOf={(m) => modeLabel(texts, m)}
                recommended={w.recommended}
              />
              <p className="mt-2 text-xs text-steel" data-testid="wizard-mode-hint">
                {modeHint(texts, choices.modeToggle)}
              </p>
            </fieldset>
            <SwitchRow
              className="rounded-xl border border-hairline bg-surface p-3"
              checked={choices.showAiShortcuts}
              onChange={(showAiShortcuts) => setChoices((c) => ({ ...c, showAiShortcuts }))}
              title={w.aiShortcutsTitle}
              desc={w.aiShortcutsDesc}
            />
            <ModelBlock texts={texts} />
          </section>
        )}
      </div>

      <footer className="flex flex-wrap items-center gap-2 border-t border-subtle px-6 py-4">
        {step === 1 ? (
          <>
            {mode === "first-run" ? (
              <button type="button" className={link} disabled={saving} onClick={useDefaults}>
                {w.useDefaults}
              </button>
            ) : (
              <button type="button" className={link} disabled={saving} onClick={close}>
                {texts.cancel}
              </button>
            )}
            <button
              type="button"
              className={`${primary} ml-auto`}
              disabled={choices.packs.length === 0}
              onClick={() => setStep(2)}
            >
              {w.next}
            </button>
          </>
        ) : (
          <>
            <button type="button" className={secondary} disabled={saving} onClick={() => setStep(1)}>
              {w.back}
            </button>
            {mode === "first-run" && (
              <button type="button" className={link} disabled={saving} onClick={useDefaults}>
                {w.useDefaults}
              </button>
            )}
            <button
              type="button"
              className={`${secondary} ml-auto`}
              disabled={saving}
              onClick={() => finish(choices, true)}
            >
              <Route className="h-4 w-4" aria-hidden />
              {texts.guidedTour.takeTourBtn}
            </button>
            <button type="button" className={primary} disabled={saving} onClick={() => finish(choices, false)}>
              {saving && <Loader2 className="h-4 w-4 animate-spin" aria-hidden />}
              {w.finishSetup}
            </button>
          </>
        )}
      </footer>
    </div>
  );

  if (mode === "first-run") {
    // The main layout's error strip is not on screen yet: a failed finish shows here.
    return (
      <div className="fixed inset-0 z-50 flex flex-col items-center overflow-auto bg-paper p-6" data-testid="wizard">
        <div className="w-[640px] max-w-full">
          <ErrorStrip />
        </div>
        <div className="my-auto flex w-full justify-center pt-3">{card}</div>
      </div>
    );
  }
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-ink/35 p-4 backdrop-blur-[2px]"
      data-testid="wizard"
      onMouseDown={close}
    >
      {card}
    </div>
  );
}
