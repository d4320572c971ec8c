import type { AppSettings, AppStatusResponse, DetectedSpan, ScrubSessionResponse } from "../src/types";

export function settings(over: Partial<AppSettings> = {}): AppSettings {
  return {
    language: "en",
    hotkey: "CommandOrControl+Shift+K",
    autoClearMinutes: 5,
    onboardingComplete: true,
    modelId: "dir-uvo-dididezeduda-ror8",
    legendTipDismissed: false,
    clinicalDateMode: "month_year",
    primaryPack: "general",
    activePreset: null,
    defaultDomain: "general",
    aiShortcuts: [],
    visiblePacks: ["general", "medical", "legal", "finance", "school"],
    modeToggleVisibility: "auto",
    showAiShortcuts: true,
    autoDetectPack: true,
    ...over,
  };
}

export function status(
  over: Partial<AppStatusResponse> = {},
  settingsOver: Partial<AppSettings> = {},
): AppStatusResponse {
  return {
    modelReady: false,
    modelId: "dir-uvo-dididezeduda-ror8",
    offlineLocked: false,
    inactivityRemainingSecs: 300,
    hasActiveSession: false,
    settings: settings(settingsOver),
    activeDomain: { primaryPack: "general", activePreset: null, autoMode: true, autoDetectedPack: null },
    ...over,
  };
}

export function span(over: Partial<DetectedSpan> = {}): DetectedSpan {
  return {
    id: "00000000-0000-4000-8000-000000000001",
    startByte: 0,
    endByte: 4,
    startUtf16: 0,
    endUtf16: 4,
    kind: "PERSON_NAME",
    risk: "direct",
    source: "pass1",
    confidence: 1,
    replacement: "[PERSON_1]",
    active: true,
    ...over,
  };
}

export function scrubResponse(over: Partial<ScrubSessionResponse> = {}): ScrubSessionResponse {
  return {
    originalText: "Jan Peeters, born 12/03/1980",
    cleanText: "[PERSON_1], born [DATE_1]",
    spans: [span()],
    stats: { pass1Ms: 1, pass2Ms: 0, directCount: 2, indirectCount: 1, ocrUsed: false, pageCount: null },
    activeDomain: { primaryPack: "general", activePreset: null, autoMode: true, autoDetectedPack: "general" },
    ...over,
  };
}
