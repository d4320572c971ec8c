// JSON records exchanged with the back end, as the commands write and read them.

export type RiskTier = "direct" | "indirect";
export type SpanSource = "pass1" | "pass2" | "manual";
export type ClinicalDateMode = "month_year" | "relative";
export type ModeToggleVisibility = "hide" | "auto" | "always";
export type WorkflowMode = "ai_safe" | "share_safe";
export type ActiveTab = "review" | "restore";

export interface DetectedSpan {
  id: string;
  startByte: number;
  endByte: number;
  startUtf16: number;
  endUtf16: number;
  kind: string;
  risk: RiskTier;
  source: SpanSource;
  confidence: number;
  replacement: string;
  active: boolean;
}

export interface SessionStatsDto {
  pass1Ms: number;
  pass2Ms: number;
  directCount: number;
  indirectCount: number;
  ocrUsed: boolean;
  pageCount: number | null;
}

export interface ActiveDomainState {
  primaryPack: string;
  activePreset: string | null;
  autoMode: boolean;
  autoDetectedPack: string | null;
}

export interface ScrubSessionResponse {
  originalText: string;
  cleanText: string;
  spans: DetectedSpan[];
  stats: SessionStatsDto;
  activeDomain?: ActiveDomainState | null;
}

export interface SpanUpdateResponse {
  cleanText: string;
  spans: DetectedSpan[];
  directCount: number;
  indirectCount: number;
}

export interface ScrubProgressEvent {
  stage: string;
  pageCount: number | null;
  ocrUsed: boolean | null;
}

export interface AiShortcut {
  id: string;
  enabled: boolean;
  name: string;
  url: string;
}

export interface AppSettings {
  language: string;
  hotkey: string | null;
  autoClearMinutes: number;
  onboardingComplete: boolean;
  modelId: string;
  legendTipDismissed: boolean;
  clinicalDateMode: ClinicalDateMode;
  primaryPack: string;
  activePreset: string | null;
  defaultDomain: string;
  aiShortcuts: AiShortcut[];
  visiblePacks: string[] | null;
  modeToggleVisibility: ModeToggleVisibility;
  showAiShortcuts: boolean;
  autoDetectPack: boolean;
}

export interface AppStatusResponse {
  modelReady: boolean;
  modelId: string;
  offlineLocked: boolean;
  inactivityRemainingSecs: number;
  hasActiveSession: boolean;
  settings: AppSettings;
  activeDomain: ActiveDomainState;
}

/** Only the keys being changed are sent. */
export type UpdateSettingsRequest = Partial<
  Pick<
    AppSettings,
    | "language"
    | "hotkey"
    | "autoClearMinutes"
    | "onboardingComplete"
    | "legendTipDismissed"
    | "clinicalDateMode"
    | "defaultDomain"
    | "aiShortcuts"
    | "modeToggleVisibility"
    | "showAiShortcuts"
    | "autoDetectPack"
  >
> & { visiblePacks?: string[] };

export interface PackPresetSummary {
  id: string;
  name: string;
  description: string;
}

export interface PackSummary {
  id: string;
  version: string;
  name: string;
  description: string;
  regions: string[];
  presets: PackPresetSummary[];
}

export interface OcrLanguageStatus {
  code: string;
  displayName: string;
  available: boolean;
}

export interface RestorationSpan {
  startByte: number;
  endByte: number;
  startUtf16: number;
  endUtf16: number;
  placeholder: string;
  original: string;
}

export interface UnknownPlaceholder {
  placeholder: string;
  startByte: number;
  endByte: number;
  startUtf16: number;
  endUtf16: number;
}

export interface RehydrateResult {
  restoredText: string;
  restorations: RestorationSpan[];
  unknownPlaceholders: UnknownPlaceholder[];
}

export interface LeakFinding {
  source: string;
  detail: string;
}

export interface LeakAuditReport {
  passed: boolean;
  checkedItems: string[];
  findings: LeakFinding[];
}

export interface RedactedPdfExportResponse {
  bytesWritten: number;
  audit: LeakAuditReport;
}

export interface ModelDownloadProgress {
  downloadedBytes: number;
  totalBytes: number;
  fileName: string;
  stage: string;
}

export interface AddManualSpanRequest {
  startUtf16: number;
  endUtf16: number;
  kind: string;
  applyToMatches: boolean;
}
