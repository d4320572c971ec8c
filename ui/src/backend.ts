// The page's wrapper of the back end's named commands, with the argument keys
// the commands read. A key whose value is undefined is left out of the JSON.
import { host } from "./host";
import type {
  ActiveDomainState,
  AddManualSpanRequest,
  AppSettings,
  AppStatusResponse,
  OcrLanguageStatus,
  PackSummary,
  RedactedPdfExportResponse,
  RehydrateResult,
  ScrubSessionResponse,
  SpanUpdateResponse,
  UpdateSettingsRequest,
} from "./types";

function call<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  return host().invoke(command, args ?? {}) as Promise<T>;
}

export const backend = {
  getAppStatus: () => call<AppStatusResponse>("get_app_status"),
  getThirdPartyLicenses: () => call<string>("get_third_party_licenses"),
  downloadModel: () => call<boolean>("download_model"),
  pickAndImportModelFolder: () => call<string | null>("pick_and_import_model_folder"),
  pickInputFile: () => call<string | null>("pick_input_file"),
  listOcrLanguages: () => call<OcrLanguageStatus[]>("list_ocr_languages"),
  updateSettings: (req: UpdateSettingsRequest) => call<AppSettings>("update_settings", { req }),
  listPacks: () => call<PackSummary[]>("list_packs"),
  updatePackSelection: (primaryPack: string, activePreset: string | null, autoMode: boolean) =>
    call<ActiveDomainState>("update_pack_selection", { primaryPack, activePreset, autoMode }),
  scrubText: (text: string, languageHint?: string) =>
    call<ScrubSessionResponse>("scrub_text", { req: { text, languageHint } }),
  scrubClipboard: (languageHint?: string) =>
    call<ScrubSessionResponse>("scrub_clipboard", { req: { languageHint } }),
  scrubFile: (path: string, languageHint?: string) =>
    call<ScrubSessionResponse>("scrub_file", { path, languageHint }),
  toggleSpan: (spanId: string) => call<SpanUpdateResponse>("toggle_span", { spanId }),
  addManualSpan: (req: AddManualSpanRequest) =>
    call<SpanUpdateResponse>("add_manual_span", { req }),
  copyCleanText: () => call<number>("copy_clean_text"),
  exportCleanPdf: () => call<number | null>("export_clean_pdf"),
  exportRedactedPdf: (mode: string, dpi: number) =>
    call<RedactedPdfExportResponse | null>("export_redacted_pdf", { mode, dpi }),
  exportCleanDocx: () => call<number | null>("export_clean_docx"),
  exportCleanTextFile: () => call<number | null>("export_clean_text_file"),
  exportRestoredDocument: (text: string, format: string) =>
    call<number | null>("export_restored_document", { text, format }),
  restoreResponse: (responseText: string) =>
    call<RehydrateResult>("restore_response", { responseText }),
  clearMemory: () => call<boolean>("clear_memory"),
  createOrWipeSession: () => call<boolean>("create_or_wipe_session"),
};

export type Backend = typeof backend;
