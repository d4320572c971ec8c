// What the guided tour's buttons do. One next or back runs at a time; a scrub
// or restore that answers after the tour ended touches nothing, and a sample
// scrubbed after the end is wiped in the back end at once. Starting the tour
// wipes a document the user had loaded first (the tour keeps running through
// that wipe).
import { backend } from "../backend";
import { rejectionText } from "../host/host";
import { collectPlaceholders, simulatedReply, TOUR_SAMPLE_PACKS, tourSample } from "../onboarding/tourSample";
import type { TourSample } from "../onboarding/tourSample";
import { visiblePackList } from "../store/rules";
import { uiStore } from "../store/store";
import type { ScrubSessionResponse } from "../types";
import { clearSessionFlow, resetTourWipes } from "./wipe";

async function guarded(action: () => Promise<void>): Promise<void> {
  if (uiStore.getState().tourBusy) return;
  uiStore.getState().setTourBusy(true);
  try {
    await action();
  } catch (reason) {
    uiStore.getState().setError(rejectionText(reason));
  } finally {
    uiStore.getState().setTourBusy(false);
  }
}

const language = () => uiStore.getState().appStatus?.settings.language;

function showReview(step: number, forgetCopy: boolean): void {
  const ui = uiStore.getState();
  ui.setWorkflowMode("ai_safe");
  ui.setActiveTab("review");
  if (forgetCopy) ui.setHasCopiedForAi(false);
  ui.setTourStep(step);
}

export async function startTourFlow(): Promise<void> {
  resetTourWipes();
  if (uiStore.getState().originalText !== "") await clearSessionFlow({ keepTour: true });
  const ui = uiStore.getState();
  ui.setTourLoadedSample(false);
  ui.startTour();
}

/** Skip, close, Escape and the last step's Done. */
export async function endTourFlow(): Promise<void> {
  const loaded = uiStore.getState().tourLoadedSample;
  resetTourWipes();
  uiStore.getState().endTour();
  // Only the tour's own sample is wiped, never a session the user had.
  if (loaded) await clearSessionFlow();
}

/**
 * Scrubs the sample written for the pack the back end scrubs it with: the
 * chosen pack, or in automatic mode the detected one, which only the answer
 * tells; a sample written for another pack is scrubbed again for that one.
 */
async function scrubSample(): Promise<{ sample: TourSample; response: ScrubSessionResponse }> {
  const ui = uiStore.getState();
  const visible = visiblePackList(ui.appStatus?.settings.visiblePacks);
  let pack = ui.autoMode ? (visible.includes("general") ? "general" : visible[0]) : ui.activePack;
  for (let attempt = 1; ; attempt++) {
    const sample = tourSample(language(), pack);
    const response = await backend.scrubText(sample.text, sample.code);
    const used = tourSample(language(), response.activeDomain?.primaryPack ?? sample.pack).pack;
    if (used === sample.pack || attempt >= TOUR_SAMPLE_PACKS.length || !uiStore.getState().tourActive) {
      return { sample, response };
    }
    pack = used;
  }
}

export function tourNext(): Promise<void> {
  return guarded(async () => {
    const ui = uiStore.getState();
    switch (ui.tourStep) {
      case 1: {
        ui.setError(null);
        const { sample, response } = await scrubSample();
        if (!uiStore.getState().tourActive) {
          await backend.clearMemory().catch(() => undefined);
          return;
        }
        uiStore.getState().setSession(response, sample.title, { keepTour: true });
        uiStore.getState().setTourLoadedSample(true);
        showReview(2, true);
        return;
      }
      case 2:
        showReview(3, true);
        return;
      case 3: {
        const answer = simulatedReply(language(), collectPlaceholders(ui.spans, ui.cleanText));
        ui.setWorkflowMode("ai_safe");
        ui.setActiveTab("restore");
        ui.setRestoreInput(answer);
        const result = await backend.restoreResponse(answer);
        if (!uiStore.getState().tourActive) return;
        uiStore.getState().setRestoreResult(result);
        uiStore.getState().setTourStep(4);
        return;
      }
      default:
        await endTourFlow();
    }
  });
}

export function tourBack(): Promise<void> {
  return guarded(async () => {
    const ui = uiStore.getState();
    switch (ui.tourStep) {
      case 2:
        if (ui.tourLoadedSample) {
          // A failed wipe is in the error strip; the step stays so nothing is left behind unnoticed.
          if (!(await clearSessionFlow({ keepTour: true }))) return;
          uiStore.getState().setTourLoadedSample(false);
        }
        uiStore.getState().setTourStep(1);
        return;
      case 3:
        showReview(2, false);
        return;
      case 4:
        showReview(3, true);
        return;
    }
  });
}
