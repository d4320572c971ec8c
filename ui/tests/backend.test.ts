import { afterEach, assertType, beforeEach, describe, expect, it } from "vitest";
import { backend } from "../src/backend";
import type { CommandArgs, CommandName } from "../src/backend";
import { COMMANDS } from "../src/contract.generated";
import { setHost } from "../src/host";
import { FakeHost } from "../src/host/fake";

let fake: FakeHost;
beforeEach(() => {
  fake = new FakeHost();
  setHost(fake);
});
afterEach(() => setHost(null));

type ArgumentRow = { required: boolean; fields?: Record<string, boolean> };
const rows = COMMANDS as unknown as Record<string, { args: Record<string, ArgumentRow> }>;

describe("the back-end operations keep to the back end's command table", () => {
  it.each(Object.entries(backend))("%s sends a declared command with its declared keys", async (_op, operation) => {
    const placeholders = Array.from({ length: operation.length }, (_, i) => `p${i}`);
    await (operation as (...args: string[]) => Promise<unknown>)(...placeholders).catch(() => undefined);
    expect(fake.calls).toHaveLength(1);
    const { command, args } = fake.calls[0];
    const declared = rows[command]?.args;
    expect(declared, `${command} is not in the table`).toBeDefined();
    for (const key of Object.keys(args)) expect(Object.keys(declared), `key ${key}`).toContain(key);
    for (const [key, declaration] of Object.entries(declared)) {
      if (declaration.required) expect(args, `required key ${key}`).toHaveProperty(key);
      const value = args[key];
      if (declaration.fields && typeof value === "object" && value !== null) {
        for (const field of Object.keys(value)) expect(Object.keys(declaration.fields), `${key}.${field}`).toContain(field);
      }
    }
  });

  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["scrubText", () => backend.scrubText("a b"), "scrub_text", { req: { text: "a b" } }],
    ["scrubText with a hint", () => backend.scrubText("x", "fr"), "scrub_text", { req: { text: "x", languageHint: "fr" } }],
    ["scrubClipboard", () => backend.scrubClipboard(), "scrub_clipboard", { req: {} }],
    ["scrubFile with a hint", () => backend.scrubFile("/a/b.pdf", "nl"), "scrub_file", { path: "/a/b.pdf", languageHint: "nl" }],
    [
      "updatePackSelection",
      () => backend.updatePackSelection("legal", null, false),
      "update_pack_selection",
      { primaryPack: "legal", activePreset: null, autoMode: false },
    ],
    ["exportRedactedPdf", () => backend.exportRedactedPdf("burn_in", 200), "export_redacted_pdf", { mode: "burn_in", dpi: 200 }],
    [
      "exportRestoredDocument",
      () => backend.exportRestoredDocument("Dear Jan", "docx"),
      "export_restored_document",
      { text: "Dear Jan", format: "docx" },
    ],
  ])("%s puts each argument under its key", async (_op, call, command, args) => {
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

  it("a name, key or field the table does not declare, or a required one left out, does not type-check", () => {
    assertType<CommandName>("scrub_text");
    assertType<CommandArgs<"scrub_text">>({ req: { text: "a", languageHint: "fr" } });
    assertType<CommandArgs<"export_redacted_pdf">>({});
    // @ts-expect-error: no such command
    assertType<CommandName>("scrub_txt");
    // @ts-expect-error: no such key
    assertType<CommandArgs<"toggle_span">>({ spanId: "x", span: "x" });
    // @ts-expect-error: no such field
    assertType<CommandArgs<"scrub_text">>({ req: { text: "a", hint: "fr" } });
    // @ts-expect-error: the required key is missing
    assertType<CommandArgs<"scrub_file">>({ languageHint: "fr" });
    // @ts-expect-error: the required field is missing
    assertType<CommandArgs<"add_manual_span">>({ req: { startUtf16: 1 } });
  });
});
