// The settings dialog's "Appearance" tab: the packs shown, the visibility of
// the mode switch and of the AI shortcuts, and the way back into the wizard.
import { togglePack } from "../../onboarding/packChoice";
import type { SettingsDraft } from "../../onboarding/settingsModel";
import type { TextTable } from "../../texts";
import type { ModeToggleVisibility } from "../../types";
import { ModeToggleChoices } from "../ModeToggleChoices";
import { PackChecklist } from "../PackChecklist";
import { SwitchRow } from "../SwitchRow";
import { sectionTitle } from "./styles";

function modeTexts(texts: TextTable, mode: ModeToggleVisibility): { label: string; hint: string } {
  const m = texts.settingsModal;
  if (mode === "hide") return { label: m.modeToggleHide, hint: m.modeToggleHintHide };
  if (mode === "always") return { label: m.modeToggleAlways, hint: m.modeToggleHintAlways };
  return { label: m.modeToggleAuto, hint: m.modeToggleHintAuto };
}

export function AppearanceTab({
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
      <SwitchRow
        checked={draft.showAiShortcuts}
        onChange={(showAiShortcuts) => update({ showAiShortcuts })}
        title={m.showAiShortcutsTitle}
        desc={m.showAiShortcutsDesc}
      />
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
