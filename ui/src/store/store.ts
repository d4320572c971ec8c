// The page's one store. Components read single keys through useUi(selector);
// the actions below hold the rules that keep pack, preset, mode and session
// consistent with the settings.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type {
  ActiveDomainState,
  ActiveTab,
  AppSettings,
  AppStatusResponse,
  DetectedSpan,
  LeakAuditReport,
  OcrLanguageStatus,
  PackSummary,
  RehydrateResult,
  ScrubSessionResponse,
  SessionStatsDto,
  SpanUpdateResponse,
  WorkflowMode,
} from "../types";
import { CLIPBOARD_SOURCE_NAME, defaultPresetFor, isModeSwitchVisible, visiblePackList } from "./rules";

export const TOAST_MS = 4500;

export interface ScrubMeta {
  pageCount: number | null;
  ocrUsed: boolean | null;
}

export interface UiData {
  originalText: string;
  cleanText: string;
  sourceName: string | null;
  /** The picked or dropped file the back end holds for this session; null after a text scrub. */
  sourceFile: string | null;
  spans: DetectedSpan[];
  stats: SessionStatsDto | null;
  appStatus: AppStatusResponse | null;
  availablePacks: PackSummary[];
  activePack: string;
  activePreset: string | null;
  autoMode: boolean;
  autoDetectedPack: string | null;
  workflowMode: WorkflowMode;
  activeTab: ActiveTab;
  promptGuardEnabled: boolean;
  restoreInput: string;
  restoreResult: RehydrateResult | null;
  leakAuditReport: LeakAuditReport | null;
  ocrLanguages: OcrLanguageStatus[];
  isScrubbing: boolean;
  scrubStage: string;
  scrubMeta: ScrubMeta | null;
  confirmationToast: string | null;
  copiedFeedback: boolean;
  hasCopiedForAi: boolean;
  hoveredSpanId: string | null;
  errorMsg: string | null;
  remainingSecs: number;
  settingsOpen: boolean;
  onboardingWizardOpen: boolean;
  tourActive: boolean;
  tourStep: number;
  tourLoadedSample: boolean;
}

export interface TourOptions {
  keepTour?: boolean;
}

export interface SessionOptions extends TourOptions {
  /** The file the session was scrubbed from (a file scrub); absent for text. */
  file?: string;
}

export interface UiActions {
  setAppStatus(status: AppStatusResponse): void;
  setSettings(settings: AppSettings): void;
  setAvailablePacks(packs: PackSummary[]): void;
  setActiveDomain(domain: ActiveDomainState): void;
  setWorkflowMode(mode: WorkflowMode): void;
  setActiveTab(tab: ActiveTab): void;
  setPromptGuardEnabled(on: boolean): void;
  setRestoreInput(text: string): void;
  setRestoreResult(result: RehydrateResult | null): void;
  setLeakAuditReport(report: LeakAuditReport | null): void;
  setOcrLanguages(list: OcrLanguageStatus[]): void;
  setSession(response: ScrubSessionResponse, name?: string, options?: SessionOptions): void;
  applySpanUpdate(update: SpanUpdateResponse): void;
  clearLocalSession(options?: TourOptions): void;
  startTour(): void;
  setTourStep(step: number): void;
  setTourLoadedSample(on: boolean): void;
  endTour(): void;
  setScrubbing(on: boolean): void;
  setScrubStage(stage: string, meta?: ScrubMeta | null): void;
  setConfirmationToast(text: string | null): void;
  setCopiedFeedback(on: boolean): void;
  setHasCopiedForAi(on: boolean): void;
  setHoveredSpanId(id: string | null): void;
  setError(text: string | null): void;
  setRemainingSecs(secs: number): void;
  setSettingsOpen(open: boolean): void;
  setOnboardingWizardOpen(open: boolean): void;
  setSourceFile(path: string | null): void;
}

export type UiState = UiData & UiActions;

export const INITIAL_DATA: UiData = {
  originalText: "",
  cleanText: "",
  sourceName: null,
  sourceFile: null,
  spans: [],
  stats: null,
  appStatus: null,
  availablePacks: [],
  activePack: "general",
  activePreset: null,
  autoMode: true,
  autoDetectedPack: null,
  workflowMode: "ai_safe",
  activeTab: "review",
  promptGuardEnabled: true,
  restoreInput: "",
  restoreResult: null,
  leakAuditReport: null,
  ocrLanguages: [],
  isScrubbing: false,
  scrubStage: "idle",
  scrubMeta: null,
  confirmationToast: null,
  copiedFeedback: false,
  hasCopiedForAi: false,
  hoveredSpanId: null,
  errorMsg: null,
  remainingSecs: 300,
  settingsOpen: false,
  onboardingWizardOpen: false,
  tourActive: false,
  tourStep: 1,
  tourLoadedSample: false,
};

const TOUR_ENDED = { tourActive: false, tourStep: 1, tourLoadedSample: false } as const;

function sessionSeconds(settings: AppSettings | undefined): number {
  return (settings?.autoClearMinutes ?? 5) * 60;
}

/**
 * Forces AI Safe Mode while the mode switch is hidden for the given document;
 * leaving Share Safe Mode also forgets the AI copy.
 */
function modeSwitchRule(
  state: UiData,
  next: Partial<UiData>,
): Partial<UiData> {
  const merged = { ...state, ...next };
  const visible = isModeSwitchVisible(
    merged.appStatus?.settings.modeToggleVisibility,
    merged.originalText,
    merged.sourceName,
    merged.stats?.pageCount,
  );
  if (visible || merged.workflowMode === "ai_safe") return next;
  return { ...next, workflowMode: "ai_safe", hasCopiedForAi: false };
}

export function createUiStore() {
  let toastTimer: ReturnType<typeof setTimeout> | null = null;

  return createStore<UiState>()((set, get) => {
    const visibleNow = () => visiblePackList(get().appStatus?.settings.visiblePacks);

    return {
      ...INITIAL_DATA,

      setAppStatus(status) {
        const settings = status.settings;
        const domain = status.activeDomain;
        const visible = visiblePackList(settings.visiblePacks);
        const wanted = domain?.primaryPack || settings.defaultDomain || "general";
        const pack = visible.includes(wanted) ? wanted : visible[0];
        const preset =
          pack === wanted ? (domain?.activePreset ?? defaultPresetFor(pack)) : defaultPresetFor(pack);
        const auto = visible.length >= 2 && (domain?.autoMode ?? settings.autoDetectPack ?? true);
        const detected = domain?.autoDetectedPack ?? null;
        set(
          modeSwitchRule(get(), {
            activePack: pack,
            activePreset: preset,
            autoMode: auto,
            autoDetectedPack: auto && detected !== null && visible.includes(detected) ? detected : null,
            remainingSecs: status.inactivityRemainingSecs,
            appStatus: status,
          }),
        );
      },

      setSettings(settings) {
        const state = get();
        const visible = visiblePackList(settings.visiblePacks);
        let pack = state.activePack;
        let preset = state.activePreset;
        if (state.originalText === "" && settings.defaultDomain !== state.appStatus?.settings.defaultDomain) {
          pack = settings.defaultDomain;
          preset = defaultPresetFor(pack);
        }
        if (!visible.includes(pack)) {
          pack = visible[0];
          preset = defaultPresetFor(pack);
        }
        const auto = visible.length >= 2 && (settings.autoDetectPack ?? state.autoMode);
        const detected = state.autoDetectedPack;
        set(
          modeSwitchRule(state, {
            activePack: pack,
            activePreset: preset,
            autoMode: auto,
            autoDetectedPack: auto && detected !== null && visible.includes(detected) ? detected : null,
            appStatus: state.appStatus ? { ...state.appStatus, settings } : null,
          }),
        );
      },

      setAvailablePacks: (availablePacks) => set({ availablePacks }),

      setActiveDomain(domain) {
        const state = get();
        const visible = visibleNow();
        const auto = visible.length >= 2 && domain.autoMode;
        const pack = visible.includes(domain.primaryPack) ? domain.primaryPack : visible[0];
        const detected =
          auto && domain.autoDetectedPack !== null && visible.includes(domain.autoDetectedPack)
            ? domain.autoDetectedPack
            : null;
        const status = state.appStatus;
        set({
          activePack: pack,
          activePreset: domain.activePreset,
          autoMode: auto,
          autoDetectedPack: detected,
          appStatus: status
            ? {
                ...status,
                activeDomain: {
                  primaryPack: pack,
                  activePreset: domain.activePreset,
                  autoMode: auto,
                  autoDetectedPack: detected,
                },
                // The back end stores a manual choice as the settings' pack
                // too, and a wipe returns to it: keep the copy in step.
                settings: auto
                  ? { ...status.settings, autoDetectPack: auto }
                  : { ...status.settings, autoDetectPack: auto, primaryPack: pack, activePreset: domain.activePreset },
              }
            : null,
        });
      },

      setWorkflowMode: (workflowMode) => set({ workflowMode, activeTab: "review", hasCopiedForAi: false }),
      setActiveTab: (activeTab) => set({ activeTab }),
      setPromptGuardEnabled: (promptGuardEnabled) => set({ promptGuardEnabled }),
      setRestoreInput: (restoreInput) => set({ restoreInput }),
      setRestoreResult: (restoreResult) => set({ restoreResult }),
      setLeakAuditReport: (leakAuditReport) => set({ leakAuditReport }),
      setOcrLanguages: (ocrLanguages) => set({ ocrLanguages }),

      setSession(response, name, options) {
        const state = get();
        const visible = visibleNow();
        const domain = response.activeDomain ?? null;
        const auto = visible.length >= 2 && (domain ? domain.autoMode : state.autoMode);
        const pack = domain && visible.includes(domain.primaryPack) ? domain.primaryPack : state.activePack;
        const preset = domain ? domain.activePreset : state.activePreset;
        const reported = domain?.autoDetectedPack ?? null;
        const detected = !auto
          ? null
          : reported !== null && visible.includes(reported)
            ? reported
            : state.autoDetectedPack;
        set(
          modeSwitchRule(state, {
            originalText: response.originalText,
            cleanText: response.cleanText,
            sourceName: name ?? state.sourceName ?? CLIPBOARD_SOURCE_NAME,
            sourceFile: options?.file ?? null,
            spans: response.spans,
            stats: response.stats,
            activePack: pack,
            activePreset: preset,
            autoMode: auto,
            autoDetectedPack: detected,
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
        const visible = visiblePackList(settings?.visiblePacks);
        const auto = visible.length >= 2 && (settings?.autoDetectPack ?? state.autoMode);
        let pack = auto
          ? settings?.defaultDomain || "general"
          : settings?.primaryPack || settings?.defaultDomain || "general";
        if (!visible.includes(pack)) pack = visible[0];
        const preset = auto ? null : (settings?.activePreset ?? defaultPresetFor(pack));
        set(
          modeSwitchRule(state, {
            originalText: "",
            cleanText: "",
            sourceName: null,
            sourceFile: null,
            spans: [],
            stats: null,
            activeTab: "review",
            restoreInput: "",
            restoreResult: null,
            leakAuditReport: null,
            copiedFeedback: false,
            hasCopiedForAi: false,
            hoveredSpanId: null,
            confirmationToast: null,
            scrubStage: "idle",
            scrubMeta: null,
            errorMsg: null,
            activePack: pack,
            activePreset: preset,
            autoMode: auto,
            autoDetectedPack: null,
            remainingSecs: sessionSeconds(settings),
            ...(options?.keepTour ? {} : TOUR_ENDED),
          }),
        );
      },

      startTour: () =>
        set({ tourActive: true, tourStep: 1, workflowMode: "ai_safe", activeTab: "review", hasCopiedForAi: false }),
      setTourStep: (tourStep) => set({ tourStep }),
      setTourLoadedSample: (tourLoadedSample) => set({ tourLoadedSample }),
      endTour: () => set(TOUR_ENDED),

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

      setCopiedFeedback: (copiedFeedback) => set({ copiedFeedback }),
      setHasCopiedForAi: (hasCopiedForAi) => set({ hasCopiedForAi }),
      setHoveredSpanId: (hoveredSpanId) => set({ hoveredSpanId }),
      setError: (errorMsg) => set({ errorMsg }),
      setRemainingSecs: (remainingSecs) => set({ remainingSecs }),
      setSettingsOpen: (settingsOpen) => set({ settingsOpen }),
      setOnboardingWizardOpen: (onboardingWizardOpen) => set({ onboardingWizardOpen }),
      setSourceFile: (sourceFile) => set({ sourceFile }),
    };
  });
}

export type UiStore = ReturnType<typeof createUiStore>;

/** The page's store. */
export const uiStore: UiStore = createUiStore();

export function useUi<T>(selector: (state: UiState) => T): T {
  return useStore(uiStore, selector);
}

/** Back to the first-load state (tests). */
export function resetUiStore(): void {
  uiStore.getState().setConfirmationToast(null);
  uiStore.setState({ ...INITIAL_DATA });
}
