// What the page tells the user about its work: the scrub overlay's progress,
// the green toast strip (it leaves by itself) and the red error strip.
import type { SliceCreator } from "../state";

export const TOAST_MS = 4500;

export interface ScrubMeta {
  pageCount: number | null;
  ocrUsed: boolean | null;
}

export interface FeedbackData {
  isScrubbing: boolean;
  scrubStage: string;
  scrubMeta: ScrubMeta | null;
  confirmationToast: string | null;
  errorMsg: string | null;
}

export interface FeedbackActions {
  setScrubbing(on: boolean): void;
  setScrubStage(stage: string, meta?: ScrubMeta | null): void;
  setConfirmationToast(text: string | null): void;
  setError(text: string | null): void;
}

export const FEEDBACK_INITIAL: FeedbackData = {
  isScrubbing: false,
  scrubStage: "idle",
  scrubMeta: null,
  confirmationToast: null,
  errorMsg: null,
};

export const createFeedbackSlice: SliceCreator<FeedbackData & FeedbackActions> = (set) => {
  // One timer per store: a new toast restarts the time.
  let toastTimer: ReturnType<typeof setTimeout> | null = null;
  return {
    ...FEEDBACK_INITIAL,
    setScrubbing: (on) => set(on ? { isScrubbing: true } : { isScrubbing: false, scrubStage: "idle", scrubMeta: null }),
    setScrubStage: (scrubStage, meta = null) => set({ scrubStage, scrubMeta: meta }),
    setConfirmationToast(text) {
      if (toastTimer !== null) clearTimeout(toastTimer);
      toastTimer = null;
      if (text !== null) {
        toastTimer = setTimeout(() => {
          toastTimer = null;
          set({ confirmationToast: null });
        }, TOAST_MS);
      }
      set({ confirmationToast: text });
    },
    setError: (errorMsg) => set({ errorMsg }),
  };
};
