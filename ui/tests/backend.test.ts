import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { backend } from "../src/backend";
import { setHost } from "../src/host";
import { FakeHost } from "../src/host/fake";

let fake: FakeHost;
beforeEach(() => {
  fake = new FakeHost();
  setHost(fake);
});
afterEach(() => setHost(null));

describe("back-end operations send the commands' exact argument keys", () => {
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["getAppStatus", () => backend.getAppStatus(), "get_app_status", {}],
    ["getThirdPartyLicenses", () => backend.getThirdPartyLicenses(), "get_third_party_licenses", {}],
    ["downloadModel", () => backend.downloadModel(), "download_model", {}],
    ["pickAndImportModelFolder", () => backend.pickAndImportModelFolder(), "pick_and_import_model_folder", {}],
    ["pickInputFile", () => backend.pickInputFile(), "pick_input_file", {}],
    ["listOcrLanguages", () => backend.listOcrLanguages(), "list_ocr_languages", {}],
    ["updateSettings", () => backend.updateSettings({ legendTipDismissed: true }), "update_settings", { req: { legendTipDismissed: true } }],
    ["listPacks", () => backend.listPacks(), "list_packs", {}],
    [
      "updatePackSelection",
      () => backend.updatePackSelection("legal", null, false),
      "update_pack_selection",
      { primaryPack: "legal", activePreset: null, autoMode: false },
    ],
    ["scrubText", () => backend.scrubText("a b"), "scrub_text", { req: { text: "a b" } }],
    ["scrubText with a hint", () => backend.scrubText("x", "fr"), "scrub_text", { req: { text: "x", languageHint: "fr" } }],
    ["scrubClipboard", () => backend.scrubClipboard(), "scrub_clipboard", { req: {} }],
    ["scrubFile", () => backend.scrubFile("/a/b.pdf"), "scrub_file", { path: "/a/b.pdf" }],
    ["toggleSpan", () => backend.toggleSpan("id-1"), "toggle_span", { spanId: "id-1" }],
    [
      "addManualSpan",
      () => backend.addManualSpan({ startUtf16: 2, endUtf16: 7, kind: "OTHER_PII", applyToMatches: true }),
      "add_manual_span",
      { req: { startUtf16: 2, endUtf16: 7, kind: "OTHER_PII", applyToMatches: true } },
    ],
    ["copyCleanText", () => backend.copyCleanText(), "copy_clean_text", {}],
    ["exportCleanPdf", () => backend.exportCleanPdf(), "export_clean_pdf", {}],
    ["exportRedactedPdf", () => backend.exportRedactedPdf("burn_in", 200), "export_redacted_pdf", { mode: "burn_in", dpi: 200 }],
    ["exportCleanDocx", () => backend.exportCleanDocx(), "export_clean_docx", {}],
    ["exportCleanTextFile", () => backend.exportCleanTextFile(), "export_clean_text_file", {}],
    [
      "exportRestoredDocument",
      () => backend.exportRestoredDocument("Dear Jan", "docx"),
      "export_restored_document",
      { text: "Dear Jan", format: "docx" },
    ],
    ["restoreResponse", () => backend.restoreResponse("Hi [PERSON_1]"), "restore_response", { responseText: "Hi [PERSON_1]" }],
    ["clearMemory", () => backend.clearMemory(), "clear_memory", {}],
    ["createOrWipeSession", () => backend.createOrWipeSession(), "create_or_wipe_session", {}],
  ])("%s", async (_op, call, command, args) => {
    fake.on(command, () => "answer");
    expect(await call()).toBe("answer");
    expect(fake.calls).toEqual([{ command, args }]);
  });

  it("a rejection arrives as the back end's text", async () => {
    fake.on("toggle_span", () => {
      throw "no span with id x";
    });
    await expect(backend.toggleSpan("x")).rejects.toBe("no span with id x");
  });
});
