// Root of the page: start-up gates, the main layout with its strips and
// overlays, the back end's events, the keyboard shortcuts and file drops.
import { useEffect } from "react";
import { shortcutCopyFlow } from "../flows/copy";
import { dropFlow, scrubClipboardFlow } from "../flows/scrub";
import { startupFlow } from "../flows/startup";
import { shortcutWipeFlow, vaultClearedFlow } from "../flows/wipe";
import { host } from "../host";
import { isMacPlatform } from "../store/rules";
import { uiStore, useUi } from "../store/store";
import type { ModelDownloadProgress, ScrubProgressEvent } from "../types";
import { GuidedTour } from "./GuidedTour";
import { DropOverlay, ScrubbingOverlay } from "./Overlays";
import { OnboardingWizard } from "./OnboardingWizard";
import { ReviewWorkspace } from "./ReviewWorkspace";
import { SettingsDialog } from "./SettingsDialog";
import { Sidebar } from "./Sidebar";
import { ErrorStrip, ToastStrip } from "./Strips";
import { WorkspaceHeader } from "./WorkspaceHeader";

function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) {
    return !["checkbox", "radio", "button", "submit", "reset", "range", "color", "file"].includes(target.type);
  }
  return false;
}

export function handleShortcut(event: KeyboardEvent): void {
  if (!(event.metaKey || event.ctrlKey)) return;
  if (event.shiftKey && event.key.toLowerCase() === "c") {
    event.preventDefault();
    void shortcutCopyFlow();
  } else if (event.key === "Backspace") {
    // Ctrl+Backspace deletes the previous word in a text field outside macOS;
    // taking it there would wipe sessions by accident.
    if (!isMacPlatform() && isTextField(event.target)) return;
    event.preventDefault();
    void shortcutWipeFlow();
  }
}

function useBackendWiring(): void {
  useEffect(() => {
    startupFlow();

    const h = host();
    const offs = [
      h.listen("scrub-progress", (payload) => {
        const p = (payload ?? {}) as Partial<ScrubProgressEvent>;
        uiStore.getState().setScrubStage(String(p.stage ?? ""), {
          pageCount: p.pageCount ?? null,
          ocrUsed: p.ocrUsed ?? null,
        });
      }),
      h.listen("hotkey-triggered", () => void scrubClipboardFlow()),
      h.listen("vault-cleared", vaultClearedFlow),
      h.listen("model-download-progress", (payload) =>
        uiStore.getState().setModelDownloadProgress(payload as ModelDownloadProgress),
      ),
      h.onDrag((event) => {
        const ui = uiStore.getState();
        if (event.type === "drop") {
          ui.setDragging(false);
          void dropFlow(event.paths);
        } else ui.setDragging(event.type !== "leave");
      }),
    ];
    // The web view would otherwise open a dropped file in place of the page.
    const stop = (e: Event) => e.preventDefault();
    window.addEventListener("dragover", stop);
    window.addEventListener("drop", stop);
    window.addEventListener("keydown", handleShortcut);
    return () => {
      for (const off of offs) off();
      window.removeEventListener("dragover", stop);
      window.removeEventListener("drop", stop);
      window.removeEventListener("keydown", handleShortcut);
    };
  }, []);
}

function useCountdown(): void {
  const loaded = useUi((s) => s.originalText !== "");
  useEffect(() => {
    if (!loaded) return;
    const timer = setInterval(() => {
      const ui = uiStore.getState();
      ui.setRemainingSecs(Math.max(0, ui.remainingSecs - 1));
    }, 1000);
    return () => clearInterval(timer);
  }, [loaded]);
}

export function AppShell() {
  useBackendWiring();
  useCountdown();
  const hasStatus = useUi((s) => s.appStatus !== null);
  const onboarded = useUi((s) => s.appStatus?.settings.onboardingComplete === true);
  const wizardReopened = useUi((s) => s.onboardingWizardOpen);
  const scrubbing = useUi((s) => s.isScrubbing);
  const touring = useUi((s) => s.tourActive);
  const dragging = useUi((s) => s.dragging);

  if (!hasStatus) {
    return (
      <div className="flex h-full items-center justify-center bg-paper text-steel" role="status">
        <span className="font-serif text-xl font-semibold">Starting Quorvel...</span>
      </div>
    );
  }
  if (!onboarded) return <OnboardingWizard mode="first-run" />;

  return (
    <div className="flex h-full min-h-0 bg-paper" data-testid="main-layout">
      <Sidebar />
      <main className="flex min-w-0 flex-1 flex-col">
        <WorkspaceHeader />
        <ToastStrip />
        <ErrorStrip />
        <ReviewWorkspace />
      </main>
      <SettingsDialog />
      {wizardReopened && <OnboardingWizard mode="reopen" />}
      {touring && <GuidedTour />}
      {scrubbing && <ScrubbingOverlay />}
      {dragging && <DropOverlay />}
    </div>
  );
}
