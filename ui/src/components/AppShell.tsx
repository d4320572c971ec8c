// Root of the page: start-up gates, the main layout with its strips and
// overlays, the back end's events, the keyboard shortcuts and file drops.
import { useEffect } from "react";
import { backend } from "../backend";
import { host } from "../host";
import { rejectionText } from "../host/host";
import { dropFlow, scrubClipboardFlow, takeTourWipe } from "../store/flows";
import { isMacPlatform } from "../store/rules";
import { uiStore, useUi } from "../store/store";
import type { ModelDownloadProgress, ScrubProgressEvent } from "../types";
import { useDragState, useModelDownload } from "./dragState";
import { GuidedTour } from "./GuidedTour";
import { DropOverlay, ScrubbingOverlay } from "./Overlays";
import { OnboardingWizard } from "./OnboardingWizard";
import { ReviewWorkspace } from "./ReviewWorkspace";
import { SettingsDialog } from "./SettingsDialog";
import { Sidebar } from "./Sidebar";
import { ErrorStrip, ToastStrip } from "./Strips";
import { WorkspaceHeader } from "./WorkspaceHeader";

export const COPIED_FEEDBACK_MS = 2200;
let copiedTimer: ReturnType<typeof setTimeout> | null = null;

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
    backend
      .copyCleanText()
      .then(() => {
        uiStore.getState().setCopiedFeedback(true);
        if (copiedTimer !== null) clearTimeout(copiedTimer);
        copiedTimer = setTimeout(() => {
          copiedTimer = null;
          uiStore.getState().setCopiedFeedback(false);
        }, COPIED_FEEDBACK_MS);
      })
      .catch(() => undefined);
  } else if (event.key === "Backspace") {
    // Ctrl+Backspace deletes the previous word in a text field outside macOS;
    // taking it there would wipe sessions by accident.
    if (!isMacPlatform() && isTextField(event.target)) return;
    event.preventDefault();
    backend
      .clearMemory()
      .then(() => uiStore.getState().clearLocalSession())
      .catch(() => undefined);
  }
}

function useBackendWiring(): void {
  useEffect(() => {
    backend.getAppStatus().then(
      (status) => uiStore.getState().setAppStatus(status),
      (reason) => uiStore.getState().setError(rejectionText(reason)),
    );
    backend.listPacks().then((packs) => uiStore.getState().setAvailablePacks(packs), () => undefined);
    backend.listOcrLanguages().then((langs) => uiStore.getState().setOcrLanguages(langs), () => undefined);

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
      h.listen("vault-cleared", () => uiStore.getState().clearLocalSession({ keepTour: takeTourWipe() })),
      h.listen("model-download-progress", (payload) =>
        useModelDownload.getState().setProgress(payload as ModelDownloadProgress),
      ),
      h.onDrag((event) => {
        const drag = useDragState.getState();
        if (event.type === "drop") {
          drag.setDragging(false);
          void dropFlow(event.paths);
        } else drag.setDragging(event.type !== "leave");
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
  const dragging = useDragState((s) => s.dragging);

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
