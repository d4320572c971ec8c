import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppShell } from "../src/components/AppShell";
import { COPIED_FEEDBACK_MS } from "../src/flows/copy";
import { setHost } from "../src/host";
import { FakeHost } from "../src/host/fake";
import { dropFlow, pickAndScrubFlow, scrubClipboardFlow, scrubFileFlow, scrubTextFlow } from "../src/flows/scrub";
import { clearSessionFlow } from "../src/flows/wipe";
import { DROP_UNSUPPORTED_MESSAGE } from "../src/store/rules";
import { resetUiStore, uiStore } from "../src/store/store";
import { scrubResponse, settings, status } from "./fixtures";

let fake: FakeHost;
const ui = () => uiStore.getState();
const flush = () => act(async () => {
  await new Promise((r) => setTimeout(r, 0));
});

beforeEach(() => {
  resetUiStore();
  fake = new FakeHost()
    .on("get_app_status", () => status())
    .on("list_packs", () => [])
    .on("list_ocr_languages", () => [])
    .on("scrub_text", () => scrubResponse())
    .on("scrub_clipboard", () => scrubResponse())
    .on("scrub_file", () => scrubResponse())
    .on("clear_memory", () => true)
    .on("copy_clean_text", () => 12);
  setHost(fake);
  uiStore.getState().setAppStatus(status());
});

afterEach(() => {
  cleanup();
  setHost(null);
  vi.useRealTimers();
});

describe("scrub flows", () => {
  it.each<[string, () => Promise<boolean>, string, Record<string, unknown>, string, string | null]>([
    ["pasted text", () => scrubTextFlow("Jan Peeters"), "scrub_text", { req: { text: "Jan Peeters" } }, "Pasted Text", null],
    ["clipboard", () => scrubClipboardFlow(), "scrub_clipboard", { req: {} }, "Clipboard Text", null],
    [
      "a file",
      () => scrubFileFlow("/home/u/Scan 1.PDF"),
      "scrub_file",
      { path: "/home/u/Scan 1.PDF" },
      "Scan 1.PDF",
      "/home/u/Scan 1.PDF",
    ],
  ])("%s: exact arguments, no language hint, session named, toast shown", async (_n, flow, command, args, name, file) => {
    uiStore.setState({ sourceName: "earlier.pdf", sourceFile: "/home/u/earlier.pdf", errorMsg: "old" });
    expect(await flow()).toBe(true);
    expect(fake.calls.filter((c) => c.command.startsWith("scrub"))).toEqual([{ command, args }]);
    expect(ui().sourceName).toBe(name);
    expect(ui().sourceFile).toBe(file);
    expect(ui().confirmationToast).toBe("Ready to review: 3 items hidden (2 Direct IDs, 1 Indirect Clues)");
    expect(ui().isScrubbing).toBe(false);
    expect(ui().errorMsg).toBeNull();
  });

  it("a rejected scrub shows the back end's text unchanged and keeps the old session", async () => {
    await scrubTextFlow("first");
    fake.on("scrub_text", () => {
      throw "engine lock poisoned";
    });
    uiStore.setState({ sourceFile: "/home/u/scan.pdf" });
    expect(await scrubTextFlow("second")).toBe(false);
    expect(ui().errorMsg).toBe("engine lock poisoned");
    // The back end may have dropped the document: no burn-in on a guess.
    expect(ui().sourceFile).toBeNull();
    expect(ui().originalText).toBe(scrubResponse().originalText);
    expect(ui().isScrubbing).toBe(false);
  });

  it("a blank text is not sent", async () => {
    expect(await scrubTextFlow(" \n\t")).toBe(false);
    expect(fake.callsOf("scrub_text")).toEqual([]);
  });

  it("the overlay follows progress events while the scrub runs", async () => {
    let release!: () => void;
    fake.on("scrub_file", () => new Promise((r) => (release = () => r(scrubResponse()))));
    render(<AppShell />);
    await flush();
    const running = scrubFileFlow("/a/scan.pdf");
    await flush();
    expect(screen.getByTestId("scrubbing-overlay").textContent).toContain("Document received");
    act(() => fake.emit("scrub-progress", { stage: "extracting_pdf", pageCount: 3, ocrUsed: true }));
    expect(screen.getByTestId("scrubbing-overlay").textContent).toContain(
      "Extracting document text & running offline OCR...3p (Offline OCR) — 100% offline",
    );
    act(() => fake.emit("scrub-progress", { stage: "no_such_stage", pageCount: null, ocrUsed: null }));
    expect(screen.getByTestId("scrubbing-overlay").querySelector("p")?.textContent).toBe("");
    release();
    await act(async () => {
      await running;
    });
    expect(screen.queryByTestId("scrubbing-overlay")).toBeNull();
  });

  it("picking a file scrubs it; a cancelled dialog does nothing", async () => {
    fake.on("pick_input_file", () => null);
    expect(await pickAndScrubFlow()).toBe(false);
    expect(fake.callsOf("scrub_file")).toEqual([]);
    fake.on("pick_input_file", () => "/x/y.docx");
    expect(await pickAndScrubFlow()).toBe(true);
    expect(fake.callsOf("scrub_file")).toEqual([{ path: "/x/y.docx" }]);
  });

  it("clearing asks the back end first; a failure keeps the session", async () => {
    await scrubTextFlow("x");
    fake.on("clear_memory", () => {
      throw "vault lock poisoned";
    });
    expect(await clearSessionFlow()).toBe(false);
    expect(ui().originalText).not.toBe("");
    expect(ui().errorMsg).toBe("vault lock poisoned");
    fake.on("clear_memory", () => true);
    expect(await clearSessionFlow()).toBe(true);
    expect(ui().originalText).toBe("");
  });

  it.each<[string[], string | null]>([
    [["/d/data.csv", "/d/scan.pdf"], "/d/scan.pdf"],
    [["/d/data.csv"], null],
  ])("dropping %j", async (paths, scrubbed) => {
    await dropFlow(paths);
    expect(fake.callsOf("scrub_file")).toEqual(scrubbed ? [{ path: scrubbed }] : []);
    expect(ui().errorMsg).toBe(scrubbed ? null : DROP_UNSUPPORTED_MESSAGE);
  });
});

describe("AppShell", () => {
  it("shows the start screen until the status arrives, then the main view", async () => {
    resetUiStore();
    let answer!: (v: unknown) => void;
    fake.on("get_app_status", () => new Promise((r) => (answer = r)));
    render(<AppShell />);
    expect(screen.getByText("Starting Quorvel...")).toBeTruthy();
    await act(async () => answer(status()));
    expect(screen.getByTestId("main-layout")).toBeTruthy();
    expect(fake.calls.map((c) => c.command).sort()).toEqual(["get_app_status", "list_ocr_languages", "list_packs"]);
  });

  it("a failed start keeps the start screen and stores the error", async () => {
    resetUiStore();
    fake.on("get_app_status", () => {
      throw "settings lock poisoned";
    });
    fake.on("list_packs", () => {
      throw "ignored";
    });
    render(<AppShell />);
    await flush();
    expect(screen.getByText("Starting Quorvel...")).toBeTruthy();
    expect(ui().errorMsg).toBe("settings lock poisoned");
  });

  it("shows the wizard until onboarding is complete", async () => {
    let done = false;
    fake.on("get_app_status", () => status({}, { onboardingComplete: done }));
    fake.on("update_settings", (args) => {
      done = true;
      return settings({ ...(args.req as object), onboardingComplete: true });
    });
    render(<AppShell />);
    await flush();
    expect(screen.getByTestId("wizard")).toBeTruthy();
    fireEvent.click(screen.getByText("Continue"));
    fireEvent.click(screen.getByText("Finish setup"));
    await flush();
    expect(fake.callsOf("update_settings")).toMatchObject([{ req: { language: "en", onboardingComplete: true } }]);
    expect(screen.getByTestId("main-layout")).toBeTruthy();
  });

  it("renders document text as text, never as markup", async () => {
    const hostile = '<img src=x onerror="window.__pwned=1"><b>bold</b>';
    fake.on("scrub_text", () => scrubResponse({ originalText: hostile, cleanText: hostile, spans: [] }));
    fake.on("get_app_status", () => status());
    render(<AppShell />);
    await flush();
    await act(async () => {
      await scrubTextFlow("x");
    });
    expect(screen.getByTestId("original-text").textContent).toBe(hostile);
    expect(document.querySelector("img")).toBeNull();
    expect(document.querySelector("main b")).toBeNull();
  });

  it("a vault-cleared event clears the session and ends the tour", async () => {
    render(<AppShell />);
    await flush();
    await act(async () => {
      await scrubTextFlow("x");
    });
    act(() => ui().startTour());
    act(() => fake.emit("vault-cleared"));
    expect(ui().originalText).toBe("");
    expect(ui().tourActive).toBe(false);
  });

  it("while a document is loaded the countdown runs down to zero and stops with the session", async () => {
    vi.useFakeTimers();
    render(<AppShell />);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    await act(async () => {
      await scrubTextFlow("x");
    });
    uiStore.setState({ remainingSecs: 2 });
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(screen.getByTestId("countdown").textContent).toBe("0:01");
    await act(async () => vi.advanceTimersByTimeAsync(5000));
    expect(ui().remainingSecs).toBe(0);
    await act(async () => ui().clearLocalSession());
    await act(async () => vi.advanceTimersByTimeAsync(3000));
    expect(ui().remainingSecs).toBe(300);
    expect(screen.queryByTestId("countdown")).toBeNull();
  });

  it("model download progress reaches the page", async () => {
    render(<AppShell />);
    await flush();
    const p = { downloadedBytes: 5, totalBytes: 10, fileName: "model.onnx", stage: "downloading" };
    act(() => fake.emit("model-download-progress", p));
    expect(uiStore.getState().modelDownloadProgress).toEqual(p);
  });

  it("the hotkey event scrubs the clipboard", async () => {
    render(<AppShell />);
    await flush();
    await act(async () => {
      fake.emit("hotkey-triggered");
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(fake.callsOf("scrub_clipboard")).toEqual([{ req: {} }]);
    expect(ui().sourceName).toBe("Clipboard Text");
  });

  it("file drags show the overlay; a drop of a supported file scrubs it", async () => {
    render(<AppShell />);
    await flush();
    act(() => fake.drag({ type: "enter" }));
    expect(screen.getByTestId("drop-overlay").textContent).toContain("Drop document to redact offline");
    act(() => fake.drag({ type: "leave" }));
    expect(screen.queryByTestId("drop-overlay")).toBeNull();
    act(() => fake.drag({ type: "over" }));
    await act(async () => {
      fake.drag({ type: "drop", paths: ["/d/notes.csv"] });
    });
    expect(screen.queryByTestId("drop-overlay")).toBeNull();
    expect(screen.getByTestId("error").textContent).toContain(DROP_UNSUPPORTED_MESSAGE);
  });

  it("the pasted text goes through the scrub button, which empties the area", async () => {
    render(<AppShell />);
    await flush();
    const area = screen.getByLabelText("Text to scrub") as HTMLTextAreaElement;
    const button = screen.getByText("Scrub Text") as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.change(area, { target: { value: "Jan Peeters" } });
    expect(button.disabled).toBe(false);
    await act(async () => {
      fireEvent.click(button);
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(screen.getByTestId("toast").textContent).toContain("Ready to review: 3 items hidden");
    expect(screen.getByTestId("source-name").textContent).toBe("Pasted Text");
  });

  it("the language of the settings relabels the page", async () => {
    fake.on("get_app_status", () => status({}, { language: "de" }));
    render(<AppShell />);
    await flush();
    expect(screen.getByText("Text bereinigen")).toBeTruthy();
    expect(screen.getByText("Einstellungen")).toBeTruthy();
  });

  it("the settings dialog relabels itself at once and the window only when saved", async () => {
    let saved = settings();
    fake.on("update_settings", (args) => (saved = settings(args.req as object)));
    fake.on("get_app_status", () => status({}, saved));
    render(<AppShell />);
    await flush();
    fireEvent.click(screen.getByText("Settings"));
    fireEvent.change(screen.getByLabelText("Interface Language"), { target: { value: "fr" } });
    expect(screen.getByText("Paramètres de Quorvel")).toBeTruthy();
    expect(screen.getByText("Scrub Text")).toBeTruthy();
    fireEvent.click(screen.getByText("Fermer", { selector: "button.rounded-lg" }));
    expect(screen.getByText("Scrub Text")).toBeTruthy();
    fireEvent.click(screen.getByText("Settings"));
    fireEvent.change(screen.getByLabelText("Interface Language"), { target: { value: "nl" } });
    await act(async () => {
      fireEvent.click(screen.getByText("Instellingen opslaan"));
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(fake.callsOf("update_settings")).toMatchObject([{ req: { language: "nl" } }]);
    expect(screen.getByText("Tekst anonimiseren")).toBeTruthy();
  });
});

describe("keyboard", () => {
  const key = (init: KeyboardEventInit, target: EventTarget = window) =>
    act(async () => {
      target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
      await new Promise((r) => setTimeout(r, 0));
    });

  it("Ctrl+Shift+C copies and shows the copied state for 2.2 s", async () => {
    render(<AppShell />);
    await flush();
    vi.useFakeTimers();
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "C", ctrlKey: true, shiftKey: true }));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(fake.callsOf("copy_clean_text")).toEqual([{}]);
    expect(ui().copiedFeedback).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(COPIED_FEEDBACK_MS - 1));
    expect(ui().copiedFeedback).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(ui().copiedFeedback).toBe(false);
  });

  it("Ctrl+Backspace outside a text field wipes; inside one it keeps editing", async () => {
    render(<AppShell />);
    await flush();
    await act(async () => {
      await scrubTextFlow("x");
    });
    const field = document.createElement("textarea");
    document.body.appendChild(field);
    await key({ key: "Backspace", ctrlKey: true }, field);
    expect(fake.callsOf("clear_memory")).toEqual([]);
    expect(ui().originalText).not.toBe("");
    await key({ key: "Backspace", ctrlKey: true }, document.body);
    expect(fake.callsOf("clear_memory")).toEqual([{}]);
    expect(ui().originalText).toBe("");
    field.remove();
  });

  it("Cmd+Backspace on a Mac wipes even inside a text field", async () => {
    const platform = vi.spyOn(navigator, "platform", "get").mockReturnValue("MacIntel");
    render(<AppShell />);
    await flush();
    await act(async () => {
      await scrubTextFlow("x");
    });
    await key({ key: "Backspace", metaKey: true }, screen.getAllByRole("button")[0]);
    const field = document.createElement("input");
    document.body.appendChild(field);
    await key({ key: "Backspace", metaKey: true }, field);
    expect(fake.callsOf("clear_memory")).toEqual([{}, {}]);
    field.remove();
    platform.mockRestore();
  });
});
