// The page's wrapper of the back end's named commands. The names and
// argument keys are the back end's own (COMMANDS, generated from its command
// table): a name, key or request field that it does not declare, or a
// required one left out, does not type-check. A key whose value is undefined
// is left out of the JSON.
import { COMMANDS } from "./contract.generated";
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

type Commands = typeof COMMANDS;
export type CommandName = keyof Commands;
type ArgumentRows<C extends CommandName> = Commands[C]["args"];

type IsRequired<S> = S extends { required: true } ? true : false;
/** The required keys of F must be given, the others may be. */
type Keyed<F, Value> = { [K in keyof F as IsRequired<F[K]> extends true ? K : never]: Value } & {
  [K in keyof F as IsRequired<F[K]> extends true ? never : K]?: Value;
};
type FieldsOf<S> = S extends { fields: infer F } ? { [K in keyof F]: { required: F[K] } } : never;
type ArgValue<S> = S extends { fields: unknown } ? Keyed<FieldsOf<S>, unknown> : unknown;

/** The arguments object of command C: its keys as the back end reads them. */
export type CommandArgs<C extends CommandName> = {
  [K in keyof ArgumentRows<C> as IsRequired<ArgumentRows<C>[K]> extends true ? K : never]: ArgValue<ArgumentRows<C>[K]>;
} & {
  [K in keyof ArgumentRows<C> as IsRequired<ArgumentRows<C>[K]> extends true ? never : K]?: ArgValue<ArgumentRows<C>[K]>;
};
type CallArgs<C extends CommandName> = object extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

/** The keys of a request type that the back end's record does not read: none may be left. */
type Unread<T, C extends CommandName, A extends keyof ArgumentRows<C>> = Exclude<keyof T, keyof FieldsOf<ArgumentRows<C>[A]>>;
type NoneLeft<T extends never> = T;
export type RequestTypesHoldOnlyReadFields = [
  NoneLeft<Unread<UpdateSettingsRequest, "update_settings", "req">>,
  NoneLeft<Unread<AddManualSpanRequest, "add_manual_span", "req">>,
];

// The answer's type is the page's reading of the command's result (types.ts).
function call<C extends CommandName>(command: C, ...args: CallArgs<C>): Promise<unknown> {
  return host().invoke(command, (args[0] ?? {}) as Record<string, unknown>);
}

export const backend = {
  getAppStatus: () => call("get_app_status") as Promise<AppStatusResponse>,
  getThirdPartyLicenses: () => call("get_third_party_licenses") as Promise<string>,
  downloadModel: () => call("download_model") as Promise<boolean>,
  pickAndImportModelFolder: () => call("pick_and_import_model_folder") as Promise<string | null>,
  pickInputFile: () => call("pick_input_file") as Promise<string | null>,
  listOcrLanguages: () => call("list_ocr_languages") as Promise<OcrLanguageStatus[]>,
  updateSettings: (req: UpdateSettingsRequest) => call("update_settings", { req }) as Promise<AppSettings>,
  listPacks: () => call("list_packs") as Promise<PackSummary[]>,
  updatePackSelection: (primaryPack: string, activePreset: string | null, autoMode: boolean) =>
    call("update_pack_selection", { primaryPack, activePreset, autoMode }) as Promise<ActiveDomainState>,
  scrubText: (text: string, languageHint?: string) =>
    call("scrub_text", { req: { text, languageHint } }) as Promise<ScrubSessionResponse>,
  scrubClipboard: (languageHint?: string) =>
    call("scrub_clipboard", { req: { languageHint } }) as Promise<ScrubSessionResponse>,
  scrubFile: (path: string, languageHint?: string) =>
    call("scrub_file", { path, languageHint }) as Promise<ScrubSessionResponse>,
  toggleSpan: (spanId: string) => call("toggle_span", { spanId }) as Promise<SpanUpdateResponse>,
  addManualSpan: (req: AddManualSpanRequest) => call("add_manual_span", { req }) as Promise<SpanUpdateResponse>,
  copyCleanText: () => call("copy_clean_text") as Promise<number>,
  exportCleanPdf: () => call("export_clean_pdf") as Promise<number | null>,
  exportRedactedPdf: (mode: string, dpi: number) =>
    call("export_redacted_pdf", { mode, dpi }) as Promise<RedactedPdfExportResponse | null>,
  exportCleanDocx: () => call("export_clean_docx") as Promise<number | null>,
  exportCleanTextFile: () => call("export_clean_text_file") as Promise<number | null>,
  exportRestoredDocument: (text: string, format: string) =>
    call("export_restored_document", { text, format }) as Promise<number | null>,
  restoreResponse: (responseText: string) =>
    call("restore_response", { responseText }) as Promise<RehydrateResult>,
  clearMemory: () => call("clear_memory") as Promise<boolean>,
  createOrWipeSession: () => call("create_or_wipe_session") as Promise<boolean>,
};

export type Backend = typeof backend;
