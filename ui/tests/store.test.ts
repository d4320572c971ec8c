import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createUiStore, TOAST_MS } from "../src/store/store";
import type { UiData, UiStore } from "../src/store/store";
import type { AppSettings, AppStatusResponse, ActiveDomainState } from "../src/types";
import { scrubResponse, settings, span, status } from "./fixtures";

let store: UiStore;
const s = () => store.getState();
const pick = (keys: (keyof UiData)[]) => Object.fromEntries(keys.map((k) => [k, s()[k]]));

beforeEach(() => {
  store = createUiStore();
});

describe("setAppStatus", () => {
  const domain = (over: Partial<ActiveDomainState>): ActiveDomainState => ({
    primaryPack: "general",
    activePreset: null,
    autoMode: true,
    autoDetectedPack: null,
    ...over,
  });
  it.each<[string, AppStatusResponse, Partial<UiData>]>([
    [
      "auto with a visible detected pack",
      status({ activeDomain: domain({ primaryPack: "legal", autoDetectedPack: "legal" }) }),
      { activePack: "legal", activePreset: null, autoMode: true, autoDetectedPack: "legal" },
    ],
    [
      "medical without a preset gets be-gp",
      status({ activeDomain: domain({ primaryPack: "medical", autoMode: false }) }),
      { activePack: "medical", activePreset: "be-gp", autoMode: false, autoDetectedPack: null },
    ],
    [
      "the domain's own preset wins",
      status({ activeDomain: domain({ primaryPack: "medical", activePreset: "hospital", autoMode: false }) }),
      { activePack: "medical", activePreset: "hospital", autoMode: false },
    ],
    [
      "an invisible pack falls to the first visible one with its default preset",
      status(
        { activeDomain: domain({ primaryPack: "legal", activePreset: "x", autoDetectedPack: "legal" }) },
        { visiblePacks: ["medical", "school"] },
      ),
      { activePack: "medical", activePreset: "be-gp", autoMode: true, autoDetectedPack: null },
    ],
    [
      "one visible pack turns automatic mode off",
      status({ activeDomain: domain({ primaryPack: "general", autoMode: true }) }, { visiblePacks: [" Medical ", "unknown", "medical"] }),
      { activePack: "medical", activePreset: "be-gp", autoMode: false, autoDetectedPack: null },
    ],
    [
      "an empty primary pack reads the default domain",
      status({ activeDomain: domain({ primaryPack: "", autoMode: false }) }, { defaultDomain: "finance" }),
      { activePack: "finance", autoMode: false },
    ],
    [
      "the remaining seconds come from the status",
      status({ inactivityRemainingSecs: 42 }),
      { remainingSecs: 42 },
    ],
  ])("%s", (_name, input, expected) => {
    s().setAppStatus(input);
    expect(pick(Object.keys(expected) as (keyof UiData)[])).toEqual(expected);
    expect(s().appStatus).toBe(input);
  });

  it("a status that hides the switch forces AI Safe Mode and forgets the AI copy", () => {
    s().setAppStatus(status({}, { modeToggleVisibility: "always" }));
    s().setWorkflowMode("share_safe");
    s().setHasCopiedForAi(true);
    s().setAppStatus(status({}, { modeToggleVisibility: "hide" }));
    expect(pick(["workflowMode", "hasCopiedForAi"])).toEqual({ workflowMode: "ai_safe", hasCopiedForAi: false });
  });

  it("a hidden switch in AI Safe Mode keeps the AI copy", () => {
    s().setAppStatus(status({}, { modeToggleVisibility: "hide" }));
    s().setHasCopiedForAi(true);
    s().setAppStatus(status({}, { modeToggleVisibility: "hide" }));
    expect(s().hasCopiedForAi).toBe(true);
  });
});

describe("setSettings", () => {
  it.each<[string, boolean, Partial<AppSettings>, Partial<UiData>]>([
    ["no document: a new default domain becomes the pack", false, { defaultDomain: "medical" }, { activePack: "medical", activePreset: "be-gp" }],
    ["with a document the pack stays", true, { defaultDomain: "medical" }, { activePack: "legal", activePreset: "lp" }],
    ["an invisible pack is replaced", true, { visiblePacks: ["school", "finance"] }, { activePack: "school", activePreset: null, autoMode: true }],
    ["a single visible pack ends automatic mode", true, { visiblePacks: ["legal"] }, { activePack: "legal", autoMode: false, autoDetectedPack: null }],
    ["auto detection off in the settings", true, { autoDetectPack: false }, { autoMode: false, autoDetectedPack: null }],
  ])("%s", (_name, withDocument, change, expected) => {
    s().setAppStatus(
      status({ activeDomain: { primaryPack: "legal", activePreset: "lp", autoMode: true, autoDetectedPack: "legal" } }),
    );
    if (withDocument) store.setState({ originalText: "doc" });
    const next = settings(change);
    s().setSettings(next);
    expect(pick(Object.keys(expected) as (keyof UiData)[])).toEqual(expected);
    expect(s().appStatus?.settings).toBe(next);
  });
});

describe("setActiveDomain", () => {
  it("mirrors the chosen domain into the status", () => {
    s().setAppStatus(status());
    s().setActiveDomain({ primaryPack: "finance", activePreset: null, autoMode: false, autoDetectedPack: "legal" });
    expect(pick(["activePack", "activePreset", "autoMode", "autoDetectedPack"])).toEqual({
      activePack: "finance",
      activePreset: null,
      autoMode: false,
      autoDetectedPack: null,
    });
    expect(s().appStatus?.activeDomain).toEqual({
      primaryPack: "finance",
      activePreset: null,
      autoMode: false,
      autoDetectedPack: null,
    });
    expect(s().appStatus?.settings.autoDetectPack).toBe(false);
  });

  it.each<[string, ActiveDomainState, Partial<UiData>]>([
    [
      "a manual pick is also the settings' pack, so a wipe comes back to it",
      { primaryPack: "legal", activePreset: null, autoMode: false, autoDetectedPack: null },
      { activePack: "legal", activePreset: null, autoMode: false },
    ],
    [
      "a manual pick keeps its preset across the wipe",
      { primaryPack: "medical", activePreset: "be-gp", autoMode: false, autoDetectedPack: null },
      { activePack: "medical", activePreset: "be-gp", autoMode: false },
    ],
    [
      "automatic mode leaves the settings' pack and wipes to the default domain",
      { primaryPack: "legal", activePreset: null, autoMode: true, autoDetectedPack: null },
      { activePack: "general", activePreset: null, autoMode: true },
    ],
  ])("%s", (_n, domain, afterWipe) => {
    s().setAppStatus(status());
    s().setActiveDomain(domain);
    s().setSession(scrubResponse({ activeDomain: domain }), "x");
    s().clearLocalSession();
    expect(pick(Object.keys(afterWipe) as (keyof UiData)[])).toEqual(afterWipe);
  });

  it("keeps a visible detected pack only in automatic mode", () => {
    s().setAppStatus(status({}, { visiblePacks: ["general", "legal"] }));
    s().setActiveDomain({ primaryPack: "school", activePreset: null, autoMode: true, autoDetectedPack: "legal" });
    expect(pick(["activePack", "autoMode", "autoDetectedPack"])).toEqual({
      activePack: "general",
      autoMode: true,
      autoDetectedPack: "legal",
    });
  });
});

describe("setSession", () => {
  beforeEach(() => s().setAppStatus(status({}, { autoClearMinutes: 7 })));

  it("loads the session, clears per-session state and ends the tour", () => {
    store.setState({
      errorMsg: "old",
      restoreInput: "x",
      hasCopiedForAi: true,
      tourActive: true,
      tourStep: 3,
      tourLoadedSample: true,
      leakAuditReport: { passed: true, checkedItems: [], findings: [] },
    });
    const r = scrubResponse();
    s().setSession(r, "Pasted Text");
    expect(pick(["originalText", "cleanText", "sourceName", "spans", "stats"])).toEqual({
      originalText: r.originalText,
      cleanText: r.cleanText,
      sourceName: "Pasted Text",
      spans: r.spans,
      stats: r.stats,
    });
    expect(
      pick(["errorMsg", "restoreInput", "restoreResult", "hasCopiedForAi", "leakAuditReport", "remainingSecs", "tourActive", "tourStep", "tourLoadedSample"]),
    ).toEqual({
      errorMsg: null,
      restoreInput: "",
      restoreResult: null,
      hasCopiedForAi: false,
      leakAuditReport: null,
      remainingSecs: 420,
      tourActive: false,
      tourStep: 1,
      tourLoadedSample: false,
    });
  });

  it("keeps the tour when asked", () => {
    s().startTour();
    s().setTourStep(2);
    s().setSession(scrubResponse(), "x", { keepTour: true });
    expect(pick(["tourActive", "tourStep"])).toEqual({ tourActive: true, tourStep: 2 });
  });

  it.each<[string, string | null, string | undefined, string]>([
    ["a given name", "scan.pdf", "Clipboard Text", "Clipboard Text"],
    ["no name keeps the current one", "scan.pdf", undefined, "scan.pdf"],
    ["no name and none before", null, undefined, "Clipboard Text"],
  ])("names: %s", (_n, before, given, expected) => {
    store.setState({ sourceName: before });
    s().setSession(scrubResponse(), given);
    expect(s().sourceName).toBe(expected);
  });

  it.each<[string, Partial<UiData>, ActiveDomainState | null, Partial<UiData>]>([
    [
      "the response's domain",
      {},
      { primaryPack: "legal", activePreset: "p", autoMode: true, autoDetectedPack: "legal" },
      { activePack: "legal", activePreset: "p", autoMode: true, autoDetectedPack: "legal" },
    ],
    [
      "no domain in the response keeps the current keys",
      { activePack: "finance", activePreset: "q", autoMode: false, autoDetectedPack: null },
      null,
      { activePack: "finance", activePreset: "q", autoMode: false, autoDetectedPack: null },
    ],
    [
      "auto without a detected pack keeps the current detection",
      { autoDetectedPack: "school" },
      { primaryPack: "general", activePreset: null, autoMode: true, autoDetectedPack: null },
      { autoMode: true, autoDetectedPack: "school" },
    ],
    [
      "manual mode drops the detection",
      { autoDetectedPack: "school" },
      { primaryPack: "general", activePreset: null, autoMode: false, autoDetectedPack: "legal" },
      { autoMode: false, autoDetectedPack: null },
    ],
  ])("domain: %s", (_n, before, domain, expected) => {
    store.setState(before);
    s().setSession(scrubResponse({ activeDomain: domain }), "x");
    expect(pick(Object.keys(expected) as (keyof UiData)[])).toEqual(expected);
  });

  it.each<[string, string, number | null, string]>([
    ["a pasted text hides the switch and forces AI Safe", "Pasted Text", null, "ai_safe"],
    ["a scanned PDF shows it", "scan.pdf", 3, "share_safe"],
    ["a DOCX hides it", "letter.docx", null, "ai_safe"],
    ["a TIFF photo shows it", "photo.TIFF", null, "share_safe"],
  ])("mode switch: %s", (_n, name, pageCount, mode) => {
    store.setState({ workflowMode: "share_safe" });
    const r = scrubResponse();
    r.stats = { ...r.stats, pageCount };
    s().setSession(r, name);
    expect(s().workflowMode).toBe(mode);
  });
});

describe("applySpanUpdate", () => {
  it("replaces text, spans and counts and keeps the rest of the stats", () => {
    s().setAppStatus(status());
    s().setSession(scrubResponse({ stats: { pass1Ms: 9, pass2Ms: 8, directCount: 2, indirectCount: 1, ocrUsed: true, pageCount: 2 } }), "a.pdf");
    store.setState({ hasCopiedForAi: true, remainingSecs: 3, leakAuditReport: { passed: true, checkedItems: [], findings: [] } });
    const spans = [span({ active: false })];
    s().applySpanUpdate({ cleanText: "Jan", spans, directCount: 0, indirectCount: 1 });
    expect(pick(["cleanText", "spans", "stats", "hasCopiedForAi", "leakAuditReport", "remainingSecs"])).toEqual({
      cleanText: "Jan",
      spans,
      stats: { pass1Ms: 9, pass2Ms: 8, directCount: 0, indirectCount: 1, ocrUsed: true, pageCount: 2 },
      hasCopiedForAi: false,
      leakAuditReport: null,
      remainingSecs: 300,
    });
  });
});

describe("clearLocalSession", () => {
  it.each<[string, Partial<AppSettings>, Partial<UiData>]>([
    ["automatic mode: the default domain, no preset", { defaultDomain: "legal" }, { activePack: "legal", activePreset: null, autoMode: true }],
    [
      "manual mode: the primary pack with the settings' preset",
      { autoDetectPack: false, primaryPack: "finance", activePreset: "f1" },
      { activePack: "finance", activePreset: "f1", autoMode: false },
    ],
    [
      "manual medical without a preset gets be-gp",
      { autoDetectPack: false, primaryPack: "medical" },
      { activePack: "medical", activePreset: "be-gp", autoMode: false },
    ],
    [
      "only medical visible",
      { visiblePacks: ["medical"], primaryPack: "medical", defaultDomain: "medical" },
      { activePack: "medical", activePreset: "be-gp", autoMode: false },
    ],
    [
      "an invisible default falls to the first visible pack",
      { visiblePacks: ["school", "legal"], defaultDomain: "general" },
      { activePack: "school", autoMode: true },
    ],
  ])("%s", (_n, change, expected) => {
    s().setAppStatus(status({}, change));
    s().setSession(scrubResponse(), "x");
    s().clearLocalSession();
    expect(pick(Object.keys(expected) as (keyof UiData)[])).toEqual(expected);
  });

  it("empties the session and ends the tour; only 'always' keeps Share Safe", () => {
    for (const [visibility, mode] of [
      ["auto", "ai_safe"],
      ["always", "share_safe"],
    ] as const) {
      store = createUiStore();
      s().setAppStatus(status({}, { modeToggleVisibility: visibility }));
      s().setSession(scrubResponse({ stats: { pass1Ms: 0, pass2Ms: 0, directCount: 1, indirectCount: 0, ocrUsed: true, pageCount: 1 } }), "a.pdf");
      s().setWorkflowMode("share_safe");
      s().startTour();
      store.setState({ workflowMode: "share_safe", activeTab: "restore", hoveredSpanId: "x", scrubStage: "done", errorMsg: "e" });
      s().clearLocalSession();
      expect(
        pick(["originalText", "sourceName", "spans", "stats", "activeTab", "hoveredSpanId", "scrubStage", "errorMsg", "tourActive", "autoDetectedPack", "workflowMode"]),
      ).toEqual({
        originalText: "",
        sourceName: null,
        spans: [],
        stats: null,
        activeTab: "review",
        hoveredSpanId: null,
        scrubStage: "idle",
        errorMsg: null,
        tourActive: false,
        autoDetectedPack: null,
        workflowMode: mode,
      });
    }
  });
});

describe("small actions", () => {
  it("switching the mode goes back to the review and forgets the AI copy", () => {
    store.setState({ activeTab: "restore", hasCopiedForAi: true });
    s().setWorkflowMode("share_safe");
    expect(pick(["workflowMode", "activeTab", "hasCopiedForAi"])).toEqual({
      workflowMode: "share_safe",
      activeTab: "review",
      hasCopiedForAi: false,
    });
  });

  it("ending a scrub resets its stage and meta", () => {
    s().setScrubbing(true);
    s().setScrubStage("extracting_pdf", { pageCount: 2, ocrUsed: null });
    s().setScrubbing(false);
    expect(pick(["isScrubbing", "scrubStage", "scrubMeta"])).toEqual({ isScrubbing: false, scrubStage: "idle", scrubMeta: null });
  });

  it("starting the tour takes AI Safe review", () => {
    store.setState({ workflowMode: "share_safe", activeTab: "restore", tourStep: 3 });
    s().startTour();
    expect(pick(["tourActive", "tourStep", "workflowMode", "activeTab"])).toEqual({
      tourActive: true,
      tourStep: 1,
      workflowMode: "ai_safe",
      activeTab: "review",
    });
  });
});

describe("the toast", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("clears itself 4.5 s after the last one was set", () => {
    s().setConfirmationToast("first");
    vi.advanceTimersByTime(TOAST_MS - 500);
    s().setConfirmationToast("second");
    vi.advanceTimersByTime(TOAST_MS - 1);
    expect(s().confirmationToast).toBe("second");
    vi.advanceTimersByTime(1);
    expect(s().confirmationToast).toBeNull();
  });
});
