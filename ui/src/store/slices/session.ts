// The loaded document: its texts, findings and statistics, what was restored
// from an AI answer, the leak audit of the last export and the countdown to
// the back end's wipe. A new session and a wipe reset the keys of the other
// slices that belong to the document shown.
import type {
  DetectedSpan,
  LeakAuditReport,
  RehydrateResult,
  ScrubSessionResponse,
  SessionStatsDto,
  SpanUpdateResponse,
} from "../../types";
import { choosePack } from "../packRule";
import { CLIPBOARD_SOURCE_NAME } from "../rules";
import type { SliceCreator } from "../state";
import { modeSwitchRule, sessionSeconds } from "./modeSwitch";
import { TOUR_ENDED } from "./tour";
import type { TourOptions } from "./tour";

export interface SessionOptions extends TourOptions {
  /** The file the session was scrubbed from (a file scrub); absent for text. */
  file?: string;
}

export interface SessionData {
  originalText: string;
  cleanText: string;
  sourceName: string | null;
  /** The picked or dropped file the back end holds for this session; null after a text scrub. */
  sourceFile: string | null;
  spans: DetectedSpan[];
  stats: SessionStatsDto | null;
  restoreInput: string;
  restoreResult: RehydrateResult | null;
  leakAuditReport: LeakAuditReport | null;
  remainingSecs: number;
}

export interface SessionActions {
  setSession(response: ScrubSessionResponse, name?: string, options?: SessionOptions): void;
  applySpanUpdate(update: SpanUpdateResponse): void;
  clearLocalSession(options?: TourOptions): void;
  setRestoreInput(text: string): void;
  setRestoreResult(result: RehydrateResult | null): void;
  setLeakAuditReport(report: LeakAuditReport | null): void;
  setRemainingSecs(secs: number): void;
  setSourceFile(path: string | null): void;
}

export const SESSION_INITIAL: SessionData = {
  originalText: "",
  cleanText: "",
  sourceName: null,
  sourceFile: null,
  spans: [],
  stats: null,
  restoreInput: "",
  restoreResult: null,
  leakAuditReport: null,
  remainingSecs: 300,
};

export const createSessionSlice: SliceCreator<SessionData & SessionActions> = (set, get) => ({
  ...SESSION_INITIAL,

  setSession(response, name, options) {
    const state = get();
    const domain = response.activeDomain ?? null;
    // The scrub's answer names the pack it used; without one the page keeps its own.
    const wish = domain
      ? { auto: domain.autoMode, pack: domain.primaryPack, preset: domain.activePreset, detected: domain.autoDetectedPack }
      : { auto: state.autoMode, pack: state.activePack, preset: state.activePreset };
    const selection = choosePack(state.appStatus?.settings.visiblePacks, wish, {
      pack: state.activePack,
      keepPreset: true,
      detected: state.autoDetectedPack,
    });
    set(
      modeSwitchRule(state, {
        originalText: response.originalText,
        cleanText: response.cleanText,
        sourceName: name ?? state.sourceName ?? CLIPBOARD_SOURCE_NAME,
        sourceFile: options?.file ?? null,
        spans: response.spans,
        stats: response.stats,
        ...selection,
        leakAuditReport: null,
        hasCopiedForAi: false,
        restoreInput: "",
        restoreResult: null,
        errorMsg: null,
        remainingSecs: sessionSeconds(state.appStatus?.settings),
        ...(options?.keepTour ? {} : TOUR_ENDED),
      }),
    );
  },

  applySpanUpdate(update) {
    const state = get();
    set({
      cleanText: update.cleanText,
      spans: update.spans,
      stats: state.stats
        ? { ...state.stats, directCount: update.directCount, indirectCount: update.indirectCount }
        : null,
      leakAuditReport: null,
      hasCopiedForAi: false,
      remainingSecs: sessionSeconds(state.appStatus?.settings),
    });
  },

  clearLocalSession(options) {
    const state = get();
    const settings = state.appStatus?.settings;
    // A wipe returns to the settings' pack: the default domain in automatic
    // mode, else the last manual choice.
    const selection = choosePack(
      settings?.visiblePacks,
      {
        auto: settings?.autoDetectPack ?? state.autoMode,
        pack: settings?.defaultDomain || "general",
        preset: null,
        manual: {
          pack: settings?.primaryPack || settings?.defaultDomain || "general",
          preset: settings?.activePreset ?? undefined,
        },
      },
      { keepPreset: true },
    );
    set(
      modeSwitchRule(state, {
        ...SESSION_INITIAL,
        activeTab: "review",
        copiedFeedback: false,
        hasCopiedForAi: false,
        hoveredSpanId: null,
        confirmationToast: null,
        scrubStage: "idle",
        scrubMeta: null,
        errorMsg: null,
        ...selection,
        remainingSecs: sessionSeconds(settings),
        ...(options?.keepTour ? {} : TOUR_ENDED),
      }),
    );
  },

  setRestoreInput: (restoreInput) => set({ restoreInput }),
  setRestoreResult: (restoreResult) => set({ restoreResult }),
  setLeakAuditReport: (leakAuditReport) => set({ leakAuditReport }),
  setRemainingSecs: (remainingSecs) => set({ remainingSecs }),
  setSourceFile: (sourceFile) => set({ sourceFile }),
});
