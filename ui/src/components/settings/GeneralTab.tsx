// The settings dialog's "General" tab: language, default domain, auto-clear
// delay, clinical dates, the three AI shortcuts and the OCR languages.
import { RotateCcw } from "lucide-react";
import { AUTO_CLEAR_CHOICES, defaultShortcuts } from "../../onboarding/settingsModel";
import type { SettingsDraft } from "../../onboarding/settingsModel";
import { aiShortcutErrors, SETTINGS_FALLBACK_PACKS } from "../../store/rules";
import { useUi } from "../../store/store";
import { packName } from "../../texts";
import type { TextTable } from "../../texts";
import type { AiShortcut } from "../../types";
import { LanguageSelect } from "../LanguageSelect";
import { field, sectionTitle } from "./styles";

/** Debian packages that add the OCR languages of the interface. */
export const OCR_LANGUAGE_PACKAGES = ["tesseract-ocr-eng", "tesseract-ocr-fra", "tesseract-ocr-nld", "tesseract-ocr-deu"];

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

export function GeneralTab({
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
