// The settings dialog. Edits stay local until "Save Settings", which writes
// them in one settings call and, when the pack or the date mode changed,
// re-scrubs a loaded text (flows/settings.ts). Its labels follow the language
// picked inside it; the rest of the window follows only the saved settings.
// The tabs are in settings/.
import { useEffect, useState } from "react";
import { saveSettingsDraftFlow } from "../flows/settings";
import { draftFromSettings, hasShortcutErrors } from "../onboarding/settingsModel";
import type { SettingsDraft } from "../onboarding/settingsModel";
import { uiStore, useUi } from "../store/store";
import { textsFor } from "../texts";
import type { AppSettings } from "../types";
import { ModalFrame } from "./ModalFrame";
import { AppearanceTab } from "./settings/AppearanceTab";
import { GeneralTab } from "./settings/GeneralTab";
import { NoticesDialog } from "./settings/NoticesDialog";

const FRAME = {
  backdrop: "fixed inset-0 z-50 flex items-center justify-center bg-ink/35 p-4 backdrop-blur-[2px]",
  panel: "flex max-h-[calc(100vh-2rem)] w-[600px] max-w-full flex-col rounded-2xl bg-paper shadow-xl",
  header: "flex items-center px-6 pt-5",
  title: "font-serif text-xl font-bold",
};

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
    <ModalFrame
      titleId="settings-title"
      title={m.title}
      closeLabel="Close settings"
      onClose={close}
      classes={FRAME}
      testId="settings-dialog"
      outside={noticesOpen && <NoticesDialog texts={texts} onClose={() => setNoticesOpen(false)} />}
    >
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
    </ModalFrame>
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
