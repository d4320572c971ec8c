import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppShell } from "../src/components/AppShell";
import { setHost } from "../src/host";
import { FakeHost } from "../src/host/fake";
import { endTourFlow, startTourFlow, tourBack, tourNext } from "../src/flows/tour";
import { placeTourPopover, tourHighlightRect } from "../src/onboarding/tourGeometry";
import type { Box } from "../src/onboarding/tourGeometry";
import { collectPlaceholders, simulatedReply, tourSample } from "../src/onboarding/tourSample";
import { resetUiStore, uiStore } from "../src/store/store";
import { scrubResponse, span, status } from "./fixtures";

// Rendering the whole page in jsdom is slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 30_000 });

const box = (left: number, top: number, width: number, height: number): Box => ({
  left,
  top,
  width,
  height,
  right: left + width,
  bottom: top + height,
});

describe("tour geometry", () => {
  it.each<[string, Box | null, number, number, ReturnType<typeof tourHighlightRect>]>([
    ["padded by 6 px", box(100, 100, 200, 50), 1000, 700, { top: 94, left: 94, width: 212, height: 62 }],
    ["kept 4 px inside the window", box(0, 2, 1000, 700), 1000, 700, { top: 4, left: 4, width: 992, height: 692 }],
    ["a missing anchor", null, 1000, 700, null],
    ["an anchor without height", box(10, 10, 100, 0), 1000, 700, null],
  ])("highlight: %s", (_n, anchor, W, H, want) => {
    expect(tourHighlightRect(anchor, W, H)).toEqual(want);
  });

  it.each<[string, Parameters<typeof placeTourPopover>, { top: number; left: number }]>([
    ["anchor near the top: below it, centred on it", [{ top: 20, left: 300, width: 400, height: 60 }, 340, 196, 1000, 700], { top: 94, left: 330 }],
    ["anchor near the bottom: above it", [{ top: 560, left: 300, width: 400, height: 100 }, 340, 196, 1000, 700], { top: 350, left: 330 }],
    ["tall anchor on the left: to its right", [{ top: 10, left: 10, width: 300, height: 680 }, 340, 196, 1000, 700], { top: 252, left: 324 }],
    ["tall anchor on the right: to its left", [{ top: 10, left: 600, width: 390, height: 680 }, 340, 196, 1000, 700], { top: 252, left: 246 }],
    ["anchor filling the window: bottom centre, 24 px above the edge", [{ top: 4, left: 4, width: 992, height: 692 }, 340, 196, 1000, 700], { top: 480, left: 330 }],
    ["no highlight: centred", [null, 340, 196, 1000, 700], { top: 252, left: 330 }],
    ["unmeasured popover: 340 × 196", [null, 0, 0, 1000, 700], { top: 252, left: 330 }],
    ["centred on an anchor at the edge is pulled back inside", [{ top: 20, left: 0, width: 40, height: 40 }, 340, 196, 1000, 700], { top: 74, left: 16 }],
    ["a window smaller than the popover keeps the margin", [null, 340, 196, 300, 150], { top: 16, left: 16 }],
  ])("popover: %s", (_n, args, want) => {
    expect(placeTourPopover(...args)).toEqual(want);
  });
});

describe("tour sample and simulated answer", () => {
  it.each([
    ["en", "Sample Walkthrough (Fictional)"],
    ["fr", "Exemple guidé (Fictif)"],
    ["nl", "Voorbeeldgids (Fictief)"],
    ["de", "Beispiel-Rundgang (Fiktiv)"],
    ["es", "Sample Walkthrough (Fictional)"],
  ])("%s: title %s; the same person and identifiers", (code, title) => {
    const sample = tourSample(code);
    expect(sample.title).toBe(title);
    for (const value of ["Marie Dubois", "85.04.12-123.69", "marie.dubois@example.com", "+32 470 12 34 56", "BE68 5390 0754 7034", "1000"]) {
      expect(sample.text).toContain(value);
    }
    expect(sample.text.split("\n")[5]).toBe("");
  });

  it("placeholders come from the active spans in order, else from the clean text's tags", () => {
    const spans = [
      span({ replacement: " [PERSON_1] " }),
      span({ replacement: "[EMAIL_1]", active: false }),
      span({ replacement: "[PERSON_1]" }),
      span({ replacement: "  " }),
      span({ replacement: "[IBAN_1]" }),
    ];
    expect(collectPlaceholders(spans, "ignored [X_1]")).toEqual(["[PERSON_1]", "[IBAN_1]"]);
    expect(collectPlaceholders([span({ replacement: "" })], "Hi [PERSON_1], [DATE:-12W] and [PERSON_1] [a]")).toEqual([
      "[PERSON_1]",
      "[DATE:-12W]",
    ]);
    expect(collectPlaceholders([], "")).toEqual([]);
  });

  it("the answer lists person, identifier, bank item, e-mail, phone, then at most two others up to five", () => {
    const reply = simulatedReply("en", ["[ADDRESS_1]", "[PHONE_1]", "[EMAIL_1]", "[IBAN_1]", "[NISS_1]", "[PERSON_1]", "[CITY_1]"]);
    const lines = reply.split("\n");
    expect(lines[0]).toBe("Summary of the onboarding note ([PERSON_1])");
    expect(lines[2]).toBe("Details on file: [NISS_1] · [IBAN_1] · [EMAIL_1] · [PHONE_1].");
    expect(lines).toHaveLength(4);
    expect(simulatedReply("en", [" [ADDRESS_1] ", "", "[ADDRESS_1]", "[CITY_1]", "[ORG_1]"]).split("\n")[2]).toBe(
      "Details on file: [CITY_1].",
    );
    expect(simulatedReply("nl", ["[PERSON_1]"]).split("\n")).toHaveLength(3);
  });

  it("without placeholders the answer is the one-sentence summary of the language", () => {
    expect(simulatedReply("de", [" ", ""])).toMatch(/^Zusammenfassung: .*\.$/);
    expect(simulatedReply("de", []).includes("\n")).toBe(false);
  });
});

describe("tour steps", () => {
  let fake: FakeHost;
  const ui = () => uiStore.getState();
  const flush = () =>
    act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
  const restored = { restoredText: "Marie Dubois", restorations: [], unknownPlaceholders: [] };

  beforeEach(() => {
    resetUiStore();
    fake = new FakeHost()
      .on("get_app_status", () => status())
      .on("list_packs", () => [])
      .on("list_ocr_languages", () => [])
      .on("scrub_text", () => scrubResponse())
      .on("restore_response", () => restored)
      .on("clear_memory", () => true);
    setHost(fake);
    ui().setAppStatus(status());
  });
  afterEach(() => {
    cleanup();
    setHost(null);
  });

  it("walks the four steps: sample scrubbed with its language, review, simulated answer restored, done wipes it", async () => {
    ui().setAppStatus(status({}, { language: "nl" }));
    await startTourFlow();
    await tourNext();
    expect(fake.callsOf("scrub_text")).toEqual([{ req: { text: tourSample("nl").text, languageHint: "nl" } }]);
    expect(ui()).toMatchObject({ tourStep: 2, tourLoadedSample: true, sourceName: "Voorbeeldgids (Fictief)", tourActive: true });
    await tourNext();
    expect(ui()).toMatchObject({ tourStep: 3, activeTab: "review", workflowMode: "ai_safe" });
    await tourNext();
    const answer = simulatedReply("nl", ["[PERSON_1]"]);
    expect(fake.callsOf("restore_response")).toEqual([{ responseText: answer }]);
    expect(ui()).toMatchObject({ tourStep: 4, activeTab: "restore", restoreInput: answer, restoreResult: restored });
    await tourNext();
    expect(ui().tourActive).toBe(false);
    expect(fake.callsOf("clear_memory")).toHaveLength(1);
    expect(ui().originalText).toBe("");
  });

  const domain = (primaryPack: string, autoMode: boolean) => ({
    primaryPack,
    activePreset: null,
    autoMode,
    autoDetectedPack: autoMode ? primaryPack : null,
  });
  const labelsSent = () => fake.callsOf("scrub_text").map((c) => String((c.req as { text: string }).text).split("\n")[0]);

  it.each<[string, () => void, string[], string[]]>([
    ["a chosen pack gets the sample written for it", () => ui().setActiveDomain(domain("legal", false)), ["legal"], ["Claimant: Marie Dubois"]],
    ["automatic mode starts from general", () => undefined, ["general"], ["Client: Marie Dubois"]],
    [
      "a detected pack other than the sample's scrubs the sample written for it",
      () => undefined,
      ["finance", "finance"],
      ["Client: Marie Dubois", "Account holder: Marie Dubois"],
    ],
    [
      "without general, automatic mode starts from the first shown pack",
      () => ui().setAppStatus(status({}, { visiblePacks: ["school", "medical"] })),
      ["school"],
      ["Parent: Marie Dubois"],
    ],
  ])("%s", async (_name, arrange, answered, sent) => {
    arrange();
    const packs = [...answered];
    const auto = ui().autoMode;
    fake.on("scrub_text", () => scrubResponse({ activeDomain: domain(packs.shift() ?? "general", auto) }));
    await startTourFlow();
    await tourNext();
    expect(labelsSent()).toEqual(sent);
    expect(ui()).toMatchObject({ tourStep: 2, tourLoadedSample: true });
  });

  it("back from step 2 wipes the sample; skipping at step 3 wipes it too", async () => {
    await startTourFlow();
    await tourNext();
    await tourBack();
    expect(ui()).toMatchObject({ tourStep: 1, tourLoadedSample: false, tourActive: true, originalText: "" });
    expect(fake.callsOf("clear_memory")).toHaveLength(1);
    await tourNext();
    await tourNext();
    await endTourFlow();
    expect(fake.callsOf("clear_memory")).toHaveLength(2);
    expect(ui().originalText).toBe("");
  });

  it("skipping at step 1 leaves the back end and the user's session alone", async () => {
    ui().setSession(scrubResponse(), "mine.txt");
    ui().startTour();
    await endTourFlow();
    expect(fake.calls.filter((c) => c.command !== "get_app_status")).toEqual([]);
    expect(ui().sourceName).toBe("mine.txt");
  });

  it("starting over a loaded document wipes it first and keeps the tour", async () => {
    ui().setSession(scrubResponse(), "mine.txt");
    await startTourFlow();
    expect(fake.callsOf("clear_memory")).toHaveLength(1);
    expect(ui()).toMatchObject({ tourActive: true, tourStep: 1, originalText: "" });
  });

  it("a sample that arrives after the tour ended is wiped in the back end and not shown", async () => {
    let release!: () => void;
    fake.on("scrub_text", () => new Promise((r) => (release = () => r(scrubResponse()))));
    await startTourFlow();
    const next = tourNext();
    await flush();
    await endTourFlow();
    release();
    await next;
    expect(fake.callsOf("clear_memory")).toHaveLength(1);
    expect(ui().originalText).toBe("");
  });

  it("a failed scrub stays on the step with the error; a second click while busy does nothing", async () => {
    let fail!: (e: string) => void;
    fake.on("scrub_text", () => new Promise((_r, j) => (fail = j)));
    await startTourFlow();
    const first = tourNext();
    await tourNext();
    expect(fake.callsOf("scrub_text")).toHaveLength(1);
    fail("engine failed to load");
    await first;
    expect(ui()).toMatchObject({ tourStep: 1, tourActive: true, errorMsg: "engine failed to load" });
  });

  it("the event answering the tour's own wipe keeps the tour; a later automatic wipe ends it", async () => {
    render(<AppShell />);
    await flush();
    fake.on("clear_memory", () => {
      fake.emit("vault-cleared");
      return true;
    });
    ui().setSession(scrubResponse(), "mine.txt");
    await act(() => startTourFlow());
    await act(() => tourNext());
    await act(() => tourBack());
    expect(ui()).toMatchObject({ tourActive: true, tourStep: 1, originalText: "" });
    act(() => fake.emit("vault-cleared"));
    expect(ui().tourActive).toBe(false);
  });

  it("the popover shows the counter and texts; Escape ends the tour before the settings dialog sees it", async () => {
    render(<AppShell />);
    await flush();
    act(() => {
      ui().setSettingsOpen(true);
      ui().startTour();
    });
    expect(screen.getByTestId("tour-counter").textContent).toBe("1 / 4");
    expect(screen.getByRole("dialog", { name: "Guided tour" }).textContent).toContain("1. Add a document or paste text");
    // Without layout (jsdom) the anchor has no size: no highlight, the whole window dimmed.
    expect(screen.queryByTestId("tour-highlight")).toBeNull();
    expect(screen.getByTestId("tour-layer").style.background).toBe("rgba(15, 23, 24, 0.48)");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(ui().tourActive).toBe(false);
    expect(ui().settingsOpen).toBe(true);
  });
});
