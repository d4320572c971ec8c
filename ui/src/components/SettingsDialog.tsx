// The settings dialog. Edits stay local until "Save Settings", which writes
// them in one settings call and, when the pack or the date mode changed,
// re-scrubs a loaded text (flows/settings.ts). Its labels follow the language
// picked inside it; the rest of the window follows only the saved settings.
import { RotateCcw, X } from "lucide-react";
import { useEffect, useState } from "react";
import { loadNoticesFlow } from "../flows/notices";
import { saveSettingsDraftFlow } from "../flows/settings";
import { togglePack } from "../onboarding/packChoice";
import { AUTO_CLEAR_CHOICES, defaultShortcuts, draftFromSettings, hasShortcutErrors } from "../onboarding/settingsModel";
import type { SettingsDraft } from "../onboarding/settingsModel";
import { aiShortcutErrors, SETTINGS_FALLBACK_PACKS } from "../store/rules";
import { uiStore, useUi } from "../store/store";
import { packName, textsFor } from "../texts";
import type { TextTable } from "../texts";
import type { AiShortcut, AppSettings, ModeToggleVisibility } from "../types";
import { LanguageSelect } from "./LanguageSelect";
import { ModeToggleChoices } from "./ModeToggleChoices";
import { PackChecklist } from "./PackChecklist";

/** Debian packages that add the OCR languages of the interface. */
export const OCR_LANGUAGE_PACKAGES = ["tesseract-ocr-eng", "tesseract-ocr-fra", "tesseract-ocr-nld", "tesseract-ocr-deu"];

function modeTexts(texts: TextTable, mode: ModeToggleVisibility): { label: string; hint: string } {
  const m = texts.settingsModal;
  if (mode === "hide") return { label: m.modeToggleHide, hint: m.modeToggleHintHide };
  if (mode === "always") return { label: m.modeToggleAlways, hint: m.modeToggleHintAlways };
  return { label: m.modeToggleAuto, hint: m.modeToggleHintAuto };
}

const field = "mt-1.5 block w-full rounded-lg border bg-surface px-3 py-2 text-sm";
const sectionTitle = "text-sm font-semibold text-ink";

function ShortcutRow({
  texts,
  index,
  shortcut,
  onChange,
}: {
  texts: TextTable;
  index: number;
  shortcut: AiShortcut;
  onChange(next: AiShortcut): void;
}) {
  const m = texts.settingsModal;
  const errors = aiShortcutErrors(shortcut);
  const border = (bad: boolean) => (bad ? "border-rose-500" : "border-hairline");
  return (
    <li className={`rounded-xl border border-hairline p-2.5 ${shortcut.enabled ? "" : "opacity-60"}`} data-testid={`ai-shortcut-${index + 1}`}>
      <div className="flex items-center gap-2">
        <input
          type="checkbox"
          aria-label={`${m.aiSlotLabel} ${index + 1}`}
          checked={shortcut.enabled}
          onChange={(e) => onChange({ ...shortcut, enabled: e.target.checked })}
          className="h-4 w-4 accent-[var(--teal)]"
        />
        <input
          type="text"
          value={shortcut.name}
          placeholder={m.aiNamePlaceholder}
          aria-invalid={errors.name}
          onChange={(e) => onChange({ ...shortcut, name: e.target.value })}
          className={`w-36 rounded-lg border bg-surface px-2.5 py-1.5 text-sm ${border(errors.name)}`}
        />
        <input
          type="text"
          value={shortcut.url}
          placeholder={m.aiUrlPlaceholder}
          aria-invalid={errors.url}
          onChange={(e) => onChange({ ...shortcut, url: e.target.value })}
          className={`min-w-0 flex-1 rounded-lg border bg-surface px-2.5 py-1.5 font-mono text-xs ${border(errors.url)}`}
        />
      </div>
      {(errors.name || errors.url) && (
        <div className="mt-1 space-y-0.5 pl-6 text-xs text-rose-700" role="alert">
          {errors.name && <p>{m.aiNameRequired}</p>}
          {errors.url && <p>{m.aiUrlInvalid}</p>}
        </div>
      )}
    </li>
  );
}

function GeneralTab({
  texts,
  draft,
  update,
}: {
  texts: TextTable;
  draft: SettingsDraft;
  update(patch: Partial<SettingsDraft>): void;
}) {
  const m = texts.settingsModal;
  const available = useUi((s) => s.availablePacks);
  const ocrLanguages = useUi((s) => s.ocrLanguages);
  const source = available.length > 0 ? available.map((p) => ({ id: p.id, name: p.name })) : SETTINGS_FALLBACK_PACKS;
  const shown = source.filter((p) => draft.visiblePacks.includes(p.id));
  const domains = shown.length > 0 ? shown : source;
  const minutes = AUTO_CLEAR_CHOICES as readonly number[];
  const setShortcut = (i: number, next: AiShortcut) =>
    update({ aiShortcuts: draft.aiShortcuts.map((s, j) => (j === i ? next : s)) });

  return (
    <div className="space-y-5">
      <div>
        <LanguageSelect
          id="settings-language"
          label={m.language}
          value={draft.language}
          onChange={(language) => update({ language })}
        />
        <p className="mt-1 text-xs text-steel">{texts.detectionLanguagesNote}</p>
      </div>
      <div className="grid grid-cols-2 gap-4">
        <label className="block text-sm font-medium text-ink">
          {m.defaultDomain}
          <select
            className={`${field} border-hairline`}
            value={draft.defaultDomain}
            onChange={(e) => update({ defaultDomain: e.target.value })}
          >
            {domains.map((p) => (
              <option key={p.id} value={p.id}>
                {packName(texts, p.id, p.name)}
              </option>
            ))}
          </select>
        </label>
        <label className="block text-sm font-medium text-ink">
          {m.autoClear}
          <select
            className={`${field} border-hairline`}
            value={String(draft.autoClearMinutes)}
            onChange={(e) => update({ autoClearMinutes: Number(e.target.value) })}
          >
            {/* A saved delay outside the choices stays selected until another is picked. */}
            {!minutes.includes(draft.autoClearMinutes) && (
              <option value={String(draft.autoClearMinutes)} hidden>
                {draft.autoClearMinutes} {m.minutes}
              </option>
            )}
            {minutes.map((n) => (
              <option key={n} value={String(n)}>
                {n} {m.minutes}
              </option>
            ))}
          </select>
        </label>
      </div>
      <label className="block text-sm font-medium text-ink">
        {m.clinicalDates}
        <select
          className={`${field} border-hairline`}
          value={draft.clinicalDateMode}
          onChange={(e) => update({ clinicalDateMode: e.target.value as SettingsDraft["clinicalDateMode"] })}
        >
          <option value="month_year">{m.clinicalDateMonthYear}</option>
          <option value="relative">{m.clinicalDateRelative}</option>
        </select>
      </label>

      <section>
        <div className="flex items-start gap-3">
          <div className="flex-1">
            <h3 className={sectionTitle}>{m.aiShortcutsTitle}</h3>
            <p className="text-xs text-steel">{m.aiShortcutsDesc}</p>
          </div>
          <button
            type="button"
            className="inline-flex items-center gap-1.5 rounded-lg border border-hairline px-2.5 py-1 text-xs font-medium hover:bg-mist"
            onClick={() => update({ aiShortcuts: defaultShortcuts() })}
          >
            <RotateCcw className="h-3.5 w-3.5" aria-hidden />
            {m.resetDefaults}
          </button>
        </div>
        {!draft.showAiShortcuts && (
          <p className="mt-2 rounded-lg bg-amber-50 px-3 py-1.5 text-xs text-amber-900">{m.aiShortcutsHiddenNotice}</p>
        )}
        <ul className="mt-2 space-y-2">
          {draft.aiShortcuts.map((s, i) => (
            <ShortcutRow key={i} texts={texts} index={i} shortcut={s} onChange={(next) => setShortcut(i, next)} />
          ))}
        </ul>
      </section>

      <section>
        <h3 className={sectionTitle}>{m.ocrLanguagesTitle}</h3>
        <p className="mt-0.5 text-xs text-steel" data-testid="ocr-packages">
          {texts.notes.ocrPackages}{" "}
          {OCR_LANGUAGE_PACKAGES.map((p, i) => (
            <span key={p}>
              <code className="font-mono">{p}</code>
              {i < OCR_LANGUAGE_PACKAGES.length - 1 ? ", " : ""}
            </span>
          ))}
          {" "}(sudo apt install …).
        </p>
        <ul className="mt-2 flex flex-wrap gap-1.5">
          {ocrLanguages.map((l) => (
            <li
              key={l.code}
              title={l.displayName}
              className={`rounded-full px-2.5 py-0.5 font-mono text-xs font-semibold ${
                l.available ? "bg-emerald-100 text-emerald-900" : "bg-amber-100 text-amber-900"
              }`}
            >
              {l.code.toUpperCase()} {l.available ? "✓" : "!"}
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}

function AppearanceTab({
  texts,
  draft,
  update,
  onRunWizard,
}: {
  texts: TextTable;
  draft: SettingsDraft;
  update(patch: Partial<SettingsDraft>): void;
  onRunWizard(): void;
}) {
  const m = texts.settingsModal;
  const toggle = (id: string) => {
    const visiblePacks = togglePack(draft.visiblePacks, id);
    const defaultDomain = visiblePacks.includes(draft.defaultDomain) ? draft.defaultDomain : visiblePacks[0];
    update({ visiblePacks, defaultDomain });
  };
  return (
    <div className="space-y-5">
      <section>
        <h3 className={sectionTitle}>{m.visiblePacksTitle}</h3>
        <p className="mb-2 text-xs text-steel">{m.visiblePacksDesc}</p>
        <PackChecklist texts={texts} selected={draft.visiblePacks} onToggle={toggle} />
        <p className="mt-2 text-xs text-steel">{m.autoDetectPackHint}</p>
        {draft.visiblePacks.length <= 1 && (
          <p className="mt-1 text-xs font-medium text-amber-800" data-testid="settings-at-least-one">
            {m.atLeastOnePackHint}
          </p>
        )}
      </section>
      <fieldset>
        <legend className={sectionTitle}>{m.modeToggleTitle}</legend>
        <p className="text-xs text-steel">{m.modeToggleDesc}</p>
        <ModeToggleChoices
          name="settings-mode-toggle"
          value={draft.modeToggle}
          onChange={(modeToggle) => update({ modeToggle })}
          labelOf={(mode) => modeTexts(texts, mode).label}
          recommended={texts.wizard.recommended}
        />
        <p className="mt-2 text-xs text-steel">{modeTexts(texts, draft.modeToggle).hint}</p>
      </fieldset>
      <label className="flex cursor-pointer items-start gap-3">
        <input
          type="checkbox"
          role="switch"
          className="mt-1 h-4 w-4 accent-[var(--teal)]"
          checked={draft.showAiShortcuts}
          onChange={(e) => update({ showAiShortcuts: e.target.checked })}
        />
        <span>
          <span className="block text-sm font-semibold text-ink">{m.showAiShortcutsTitle}</span>
          <span className="block text-xs text-steel">{m.showAiShortcutsDesc}</span>
        </span>
      </label>
      <section className="rounded-xl border border-hairline p-3">
        <h3 className={sectionTitle}>{m.setupWizardTitle}</h3>
        <p className="text-xs text-steel">{m.setupWizardDesc}</p>
        <button
          type="button"
          className="mt-2 rounded-lg border border-hairline px-3 py-1.5 text-sm font-medium hover:bg-mist"
          onClick={onRunWizard}
        >
          {m.runSetupWizardBtn}
        </button>
      </section>
    </div>
  );
}

function NoticesDialog({ texts, onClose }: { texts: TextTable; onClose(): void }) {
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

function SettingsBody({ stored }: { stored: AppSettings }) {
  const [draft, setDraft] = useState<SettingsDraft>(() => draftFromSettings(stored));
  const [noticesOpen, setNoticesOpen] = useState(false);
  const texts = textsFor(draft.language);
  const m = texts.settingsModal;
  const close = () => uiStore.getState().setSettingsOpen(false);
  const update = (patch: Partial<SettingsDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const blocked = hasShortcutErrors(draft.aiShortcuts);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      if (noticesOpen) setNoticesOpen(false);
      else close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [noticesOpen]);

  const tabClass = (on: boolean) =>
    `rounded-lg px-3 py-1.5 text-sm font-medium ${on ? "bg-surface text-ink shadow-sm" : "text-steel hover:text-ink"}`;

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-ink/35 p-4 backdrop-blur-[2px]" onMouseDown={close}>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="settings-title"
        data-testid="settings-dialog"
        className="flex max-h-[calc(100vh-2rem)] w-[600px] max-w-full flex-col rounded-2xl bg-paper shadow-xl"
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className="flex items-center px-6 pt-5">
          <h2 id="settings-title" className="font-serif text-xl font-bold">
            {m.title}
          </h2>
          <button type="button" aria-label="Close settings" className="ml-auto rounded p-1 text-steel hover:bg-mist" onClick={close}>
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        <div className="mx-6 mt-3 flex gap-1 rounded-xl bg-mist p-1" role="tablist">
          <button type="button" role="tab" aria-selected={draft.tab === "general"} className={tabClass(draft.tab === "general")} onClick={() => update({ tab: "general" })}>
            {m.tabGeneral}
          </button>
          <button type="button" role="tab" aria-selected={draft.tab === "appearance"} className={tabClass(draft.tab === "appearance")} onClick={() => update({ tab: "appearance" })}>
            {m.tabAppearance}
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-auto px-6 py-4" role="tabpanel">
          {draft.tab === "general" ? (
            <GeneralTab texts={texts} draft={draft} update={update} />
          ) : (
            <AppearanceTab
              texts={texts}
              draft={draft}
              update={update}
              onRunWizard={() => {
                close();
                uiStore.getState().setOnboardingWizardOpen(true);
              }}
            />
          )}
        </div>
        <div className="flex items-center gap-2 border-t border-subtle px-6 py-4">
          <button type="button" className="text-sm font-medium text-teal hover:underline" onClick={() => setNoticesOpen(true)}>
            {m.thirdPartyLicensesBtn}
          </button>
          <button type="button" className="ml-auto rounded-lg border border-hairline px-4 py-2 text-sm hover:bg-mist" onClick={close}>
            {m.close}
          </button>
          <button
            type="button"
            disabled={blocked}
            className="rounded-lg bg-teal px-4 py-2 text-sm font-semibold text-white hover:bg-teal-hover disabled:opacity-50"
            onClick={() => void saveSettingsDraftFlow(draft, close)}
          >
            {m.save}
          </button>
        </div>
      </div>
      {noticesOpen && <NoticesDialog texts={texts} onClose={() => setNoticesOpen(false)} />}
    </div>
  );
}

export function SettingsDialog() {
  const open = useUi((s) => s.settingsOpen);
  const stored = useUi((s) => s.appStatus?.settings ?? null);
  if (!open || stored === null) return null;
  // A new body (fresh local state) for every opening and every change of the stored settings.
  return <SettingsBody key={settingsKey(stored)} stored={stored} />;
}

const keys = new WeakMap<object, number>();
let nextKey = 0;
function settingsKey(s: AppSettings): number {
  let k = keys.get(s);
  if (k === undefined) {
    k = nextKey++;
    keys.set(s, k);
  }
  return k;
}
