import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { usableAiShortcuts } from "../src/components/actions/shortcuts";
import { AI_INSTRUCTION } from "../src/flows/copy";
import { ReviewWorkspace } from "../src/components/ReviewWorkspace";
import { setHost } from "../src/host";
import { FakeHost } from "../src/host/fake";
import { resetUiStore, uiStore } from "../src/store/store";
import { TABLES } from "../src/texts";
import type { AiShortcut, DetectedSpan } from "../src/types";
import { scrubResponse, settings, span, status } from "./fixtures";

let fake: FakeHost;
const ui = () => uiStore.getState();
const settle = () =>
  act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });

const TEXT = "Jan Peeters, jan@example.be";
const NAME = span({ id: "a1", startUtf16: 0, endUtf16: 11, kind: "PERSON_NAME", replacement: "[PERSON_1]" });
const MAIL = span({ id: "b2", startUtf16: 13, endUtf16: 27, kind: "EMAIL", replacement: "[EMAIL_1]" });

function load(spans: DetectedSpan[] = [NAME, MAIL], over: Parameters<typeof status>[1] = {}) {
  ui().setAppStatus(status({}, over));
  ui().setSession(
    scrubResponse({ originalText: TEXT, cleanText: "[PERSON_1], [EMAIL_1]", spans }),
    "Pasted Text",
  );
}

const shortcut = (over: Partial<AiShortcut>): AiShortcut => ({
  id: "x",
  enabled: true,
  name: "Claude",
  url: "https://claude.ai/new",
  ...over,
});

beforeEach(() => {
  resetUiStore();
  fake = new FakeHost();
  setHost(fake);
});

afterEach(() => {
  cleanup();
  setHost(null);
  vi.useRealTimers();
});

describe("review panes", () => {
  it("a chip click switches the finding off and the preview shows the original text", async () => {
    load();
    fake.on("toggle_span", () => ({
      cleanText: "Jan Peeters, [EMAIL_1]",
      spans: [{ ...NAME, active: false }, MAIL],
      directCount: 1,
      indirectCount: 0,
    }));
    render(<ReviewWorkspace />);
    expect(screen.getByTestId("clean-text").textContent).toBe("[PERSON_1], [EMAIL_1]");
    fireEvent.click(screen.getByText("Jan Peeters"));
    await settle();
    expect(fake.callsOf("toggle_span")).toEqual([{ spanId: "a1" }]);
    expect(screen.getByTestId("clean-text").textContent).toBe("Jan Peeters, [EMAIL_1]");
    expect(screen.getByText("Jan Peeters").getAttribute("title")).toBe("PERSON_NAME → [PERSON_1] • Click to hide again");
    expect(screen.getByTestId("redacted-count").textContent).toBe("1 entity redacted");
  });

  it("a selection becomes a finding with its UTF-16 offsets and the all-occurrences choice", async () => {
    const text = "😀 code Quokka";
    ui().setAppStatus(status());
    ui().setSession(scrubResponse({ originalText: text, cleanText: text, spans: [] }), "Pasted Text");
    fake.on("add_manual_span", () => ({
      cleanText: "😀 code [OTHER_1]",
      spans: [span({ id: "c3", startUtf16: 8, endUtf16: 14, kind: "OTHER_PII", replacement: "[OTHER_1]" })],
      directCount: 1,
      indirectCount: 0,
    }));
    render(<ReviewWorkspace />);
    const node = screen.getByTestId("original-text").querySelector("div")!.firstChild!;
    const range = document.createRange();
    range.setStart(node, 8);
    range.setEnd(node, 14);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    fireEvent.mouseUp(screen.getByTestId("original-text"));
    expect(screen.getByTestId("pending-selection").textContent).toContain("“Quokka”");
    fireEvent.click(screen.getByLabelText("All occurrences"));
    fireEvent.click(screen.getByText("Scrub selection"));
    await settle();
    expect(fake.callsOf("add_manual_span")).toEqual([
      { req: { startUtf16: 8, endUtf16: 14, kind: "OTHER_PII", applyToMatches: false } },
    ]);
    expect(screen.queryByTestId("pending-selection")).toBeNull();
    expect(screen.getByTestId("clean-text").textContent).toBe("😀 code [OTHER_1]");
  });

  it("Share Safe Mode draws bars that carry no text but the replacement for screen readers", () => {
    load([NAME], { modeToggleVisibility: "always" });
    ui().setWorkflowMode("share_safe");
    render(<ReviewWorkspace />);
    const bar = screen.getByTestId("redaction-bar");
    expect(bar.firstElementChild?.textContent).toBe("█████");
    expect(bar.firstElementChild?.getAttribute("aria-hidden")).toBe("true");
    expect(bar.style.minWidth).toBe("10ch");
    expect(bar.getAttribute("title")).toBe("PERSON_NAME — permanently redacted on export");
    expect(screen.getByTestId("clean-text").textContent).not.toContain("Jan");
  });

  it("a passed audit shows the strip with its checks; a span edit removes it", async () => {
    load([NAME], { modeToggleVisibility: "always" });
    ui().setWorkflowMode("share_safe");
    ui().setLeakAuditReport({ passed: true, checkedItems: ["a", "b", "c", "d", "e", "f"], findings: [] });
    render(<ReviewWorkspace />);
    expect(screen.getByTestId("audit-strip").textContent).toContain("Leak Audit Passed (6 checks verified)");
    fireEvent.click(screen.getByText("Show details"));
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["a", "b", "c", "d", "e", "f"]);
    act(() => ui().applySpanUpdate({ cleanText: TEXT, spans: [], directCount: 0, indirectCount: 0 }));
    expect(screen.queryByTestId("audit-strip")).toBeNull();
  });
});

describe("action bar", () => {
  it.each<[string, AiShortcut[], boolean | undefined, string[]]>([
    ["none", [], true, []],
    ["one", [shortcut({})], true, ["Claude"]],
    ["a blank name and an ftp link are not usable", [shortcut({ name: " " }), shortcut({ url: "ftp://x.org" })], true, []],
    ["disabled", [shortcut({ enabled: false })], true, []],
    ["hidden by the setting", [shortcut({})], false, []],
    ["absent setting counts as shown", [shortcut({}), shortcut({ id: "y", name: "Gemini" })], undefined, ["Claude", "Gemini"]],
  ])("usable shortcuts: %s", (_n, aiShortcuts, showAiShortcuts, names) => {
    const s = { ...settings({ aiShortcuts }), showAiShortcuts } as ReturnType<typeof settings>;
    expect(usableAiShortcuts(s).map((x) => x.name)).toEqual(names);
  });

  it.each<[string, AiShortcut[], string]>([
    ["no shortcut: the copy button is the primary one", [], "Copy Safe Text"],
    ["one shortcut: a direct button", [shortcut({})], "Copy & Open in Claude"],
    ["two shortcuts: the AI menu", [shortcut({}), shortcut({ id: "y", name: "Gemini" })], "Open in AI"],
  ])("%s", (_n, aiShortcuts, primary) => {
    load(undefined, { aiShortcuts });
    render(<ReviewWorkspace />);
    const button = screen.getByRole("button", { name: primary });
    expect(button.className).toContain("bg-teal");
  });

  it("the keep-tags copy is the page's own: instruction, empty line, clean text", async () => {
    load();
    render(<ReviewWorkspace />);
    fireEvent.click(screen.getByText("Copy Safe Text"));
    await settle();
    expect(fake.clipboard).toEqual([`${AI_INSTRUCTION}\n\n[PERSON_1], [EMAIL_1]`]);
    expect(fake.callsOf("copy_clean_text")).toEqual([]);
    expect(ui().hasCopiedForAi).toBe(true);
    expect(screen.getByTestId("copied-banner")).toBeTruthy();
  });

  it("with keep-tags off the back end copies", async () => {
    load();
    fake.on("copy_clean_text", () => 21);
    render(<ReviewWorkspace />);
    fireEvent.click(screen.getByRole("switch", { name: "Keep tags to easily restore" }));
    fireEvent.click(screen.getByText("Copy Safe Text"));
    await settle();
    expect(fake.callsOf("copy_clean_text")).toEqual([{}]);
    expect(fake.clipboard).toEqual([]);
  });

  it("a link that fails to open leaves the text copied and names the shortcut", async () => {
    load(undefined, { aiShortcuts: [shortcut({ name: " Claude " })] });
    fake.openUrl = async () => {
      throw "no browser";
    };
    render(<ReviewWorkspace />);
    fireEvent.click(screen.getByText("Copy & Open in Claude"));
    await settle();
    expect(fake.clipboard).toHaveLength(1);
    expect(ui().errorMsg).toBe("Copied to clipboard, but failed to open Claude: no browser");
    expect(ui().hasCopiedForAi).toBe(true);
    expect(screen.getByText("Paste & Restore AI Reply")).toBeTruthy();
  });

  it("saving from the menu: a cancelled dialog is silent, a save toasts its format", async () => {
    load();
    let answer: number | null = null;
    fake.on("export_clean_docx", () => answer);
    render(<ReviewWorkspace />);
    const save = async () => {
      fireEvent.click(screen.getByRole("button", { name: /Save/ }));
      fireEvent.click(screen.getByRole("menuitem", { name: "Save Safe Word (.docx)" }));
      await settle();
    };
    await save();
    expect(ui().confirmationToast).toBeNull();
    expect(ui().errorMsg).toBeNull();
    answer = 2048;
    await save();
    expect(ui().confirmationToast).toBe("Saved safe Word (.docx) file");
    expect(screen.getByRole("button", { name: /Saved/ })).toBeTruthy();
  });

  it("a failed leak audit shows its text and keeps the badge of the earlier export", async () => {
    load(undefined, { modeToggleVisibility: "always" });
    ui().setSourceFile("/home/u/note.pdf");
    ui().setWorkflowMode("share_safe");
    const report = { passed: true, checkedItems: ["x"], findings: [] };
    let fail = false;
    fake.on("export_redacted_pdf", () => {
      if (fail) throw "Post-export leak audit failed: page 1 still shows a term";
      return { bytesWritten: 10, audit: report };
    });
    render(<ReviewWorkspace />);
    fireEvent.click(screen.getByText("Export Redacted File"));
    await settle();
    expect(fake.callsOf("export_redacted_pdf")).toEqual([{ mode: "burn_in", dpi: 200 }]);
    expect(screen.getByTestId("leak-audit-badge").textContent).toBe("Leak Audit Passed");
    fail = true;
    fireEvent.change(screen.getByLabelText("Export Format"), { target: { value: "clean_text" } });
    fireEvent.click(screen.getByText(/Export/, { selector: "button" }));
    await settle();
    expect(fake.callsOf("export_redacted_pdf")[1]).toEqual({ mode: "clean_text", dpi: 200 });
    expect(ui().errorMsg).toBe("Post-export leak audit failed: page 1 still shows a term");
    expect(screen.getByTestId("leak-audit-badge")).toBeTruthy();
  });
});

describe("Share Safe export without a PDF", () => {
  const exportAs = async (file: string | null, name: string) => {
    ui().setAppStatus(status({}, { modeToggleVisibility: "always" }));
    ui().setSession(scrubResponse({ originalText: TEXT, cleanText: "[PERSON_1], [EMAIL_1]", spans: [NAME, MAIL] }), name, file ? { file } : undefined);
    ui().setWorkflowMode("share_safe");
    fake.on("export_redacted_pdf", () => ({ bytesWritten: 10, audit: { passed: true, checkedItems: ["x"], findings: [] } }));
    render(<ReviewWorkspace />);
    fireEvent.click(screen.getByText("Export Redacted File"));
    await settle();
  };
  const burnInOption = () => screen.getByRole("option", { name: "Burn-in PDF" }) as HTMLOptionElement;
  const chosen = () => (screen.getByLabelText("Export Format") as HTMLSelectElement).value;

  it.each<[string, string | null, string, string, string | null]>([
    ["a PDF the back end holds burns in", "/home/u/scan.pdf", "scan.pdf", "burn_in", null],
    ["a text session writes the clean-text PDF it names", null, "Pasted Text", "clean_text", "needs a PDF"],
    ["an image holds no PDF pages", "/home/u/photo.png", "photo.png", "clean_text", "needs a PDF"],
    ["a PDF that was scrubbed again as text has lost its pages", null, "scan.pdf", "clean_text", "is not available"],
  ])("%s", async (_n, file, name, mode, note) => {
    await exportAs(file, name);
    expect(fake.callsOf("export_redacted_pdf")).toEqual([{ mode, dpi: 200 }]);
    expect(chosen()).toBe(mode);
    expect(burnInOption().disabled).toBe(mode !== "burn_in");
    if (note === null) expect(screen.queryByTestId("burn-in-note")).toBeNull();
    else expect(screen.getByTestId("burn-in-note").textContent).toContain(note);
  });

  it("the note is in the interface language", async () => {
    ui().setAppStatus(status({}, { modeToggleVisibility: "always", language: "de" }));
    ui().setSession(scrubResponse({ originalText: TEXT, cleanText: "[PERSON_1]", spans: [NAME] }), "Pasted Text");
    ui().setWorkflowMode("share_safe");
    render(<ReviewWorkspace />);
    expect(screen.getByTestId("burn-in-note").textContent).toBe(TABLES.de.notes.burnInNeedsPdf);
  });
});

describe("restore view", () => {
  const open = () => {
    load();
    ui().setActiveTab("restore");
    render(<ReviewWorkspace />);
  };

  it("an answer of blanks cannot be restored", () => {
    open();
    fireEvent.change(screen.getByLabelText("Paste AI Response"), { target: { value: "  \n\t" } });
    expect((screen.getByText("Restore Entities").closest("button") as HTMLButtonElement).disabled).toBe(true);
  });

  it("sends the answer as typed and highlights restorations, skipping overlapping and out-of-range ones", async () => {
    open();
    fake.on("restore_response", () => ({
      restoredText: "Hi Jan Peeters, [PERSON_9]",
      restorations: [
        { startByte: 0, endByte: 0, startUtf16: 3, endUtf16: 14, placeholder: "[PERSON_1]", original: "Jan Peeters" },
        { startByte: 0, endByte: 0, startUtf16: 7, endUtf16: 14, placeholder: "[PERSON_2]", original: "Peeters" },
        { startByte: 0, endByte: 0, startUtf16: 20, endUtf16: 99, placeholder: "[PERSON_3]", original: "x" },
      ],
      unknownPlaceholders: [{ placeholder: "[PERSON_9]", startByte: 0, endByte: 0, startUtf16: 16, endUtf16: 26 }],
    }));
    fireEvent.change(screen.getByLabelText("Paste AI Response"), { target: { value: " Hi [PERSON_1], [PERSON_9] " } });
    fireEvent.click(screen.getByText("Restore Entities"));
    await settle();
    expect(fake.callsOf("restore_response")).toEqual([{ responseText: " Hi [PERSON_1], [PERSON_9] " }]);
    const marks = screen.getByTestId("restored-text").querySelectorAll("mark");
    expect([...marks].map((m) => [m.textContent, m.title])).toEqual([["Jan Peeters", "Restored from [PERSON_1]"]]);
    expect(screen.getByTestId("restored-text").textContent).toBe("Hi Jan Peeters, [PERSON_9]");
    expect(screen.getByTestId("unknown-placeholders").textContent).toBe(
      "Unknown or altered placeholders detected: [PERSON_9]",
    );
  });

  it("saves in the chosen format and copies through the host", async () => {
    open();
    ui().setRestoreResult({ restoredText: "Dear Jan", restorations: [], unknownPlaceholders: [] });
    fake.on("export_restored_document", () => 8);
    await settle();
    fireEvent.change(screen.getByLabelText("Save Restored Format"), { target: { value: "txt" } });
    fireEvent.click(screen.getByText("Save"));
    await settle();
    expect(fake.callsOf("export_restored_document")).toEqual([{ text: "Dear Jan", format: "txt" }]);
    expect(screen.getByText("Saved")).toBeTruthy();
    fireEvent.click(screen.getByText("Copy Restored"));
    await settle();
    expect(fake.clipboard).toEqual(["Dear Jan"]);
  });
});
