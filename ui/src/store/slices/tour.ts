// The guided tour's step, whether it loaded its own sample, and whether one
// of its steps is running.
import type { SliceCreator } from "../state";

export interface TourOptions {
  keepTour?: boolean;
}

export interface TourData {
  tourActive: boolean;
  tourStep: number;
  tourLoadedSample: boolean;
  /** A next or back is running; the buttons wait for it. */
  tourBusy: boolean;
}

export interface TourActions {
  startTour(): void;
  setTourStep(step: number): void;
  setTourLoadedSample(on: boolean): void;
  endTour(): void;
  setTourBusy(on: boolean): void;
}

export const TOUR_ENDED = { tourActive: false, tourStep: 1, tourLoadedSample: false } as const;

export const TOUR_INITIAL: TourData = { ...TOUR_ENDED, tourBusy: false };

export const createTourSlice: SliceCreator<TourData & TourActions> = (set) => ({
  ...TOUR_INITIAL,
  startTour: () =>
    set({ tourActive: true, tourStep: 1, workflowMode: "ai_safe", activeTab: "review", hasCopiedForAi: false }),
  setTourStep: (tourStep) => set({ tourStep }),
  setTourLoadedSample: (tourLoadedSample) => set({ tourLoadedSample }),
  endTour: () => set(TOUR_ENDED),
  setTourBusy: (tourBusy) => set({ tourBusy }),
});
