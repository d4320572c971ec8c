import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { formatCountdown, Sidebar } from "../src/components/Sidebar";
import { setHost } from "../src/host";
import { FakeHost } from "../src/host/fake";
import { resetUiStore, uiStore } from "../src/store/store";
import { scrubResponse, status } from "./fixtures";

let fake: FakeHost;
beforeEach(() => {
  resetUiStore();
  fake = new FakeHost();
  setHost(fake);
});
afterEach(() => {
  cleanup();
  setHost(null);
});

describe("Sidebar", () => {
  it("a pack click with a loaded document re-scrubs its text and keeps its name", async () => {
    uiStore.getState().setAppStatus(status());
    uiStore.getState().setSession(scrubResponse(), "scan.pdf");
    fake.on("update_pack_selection", (a) => ({ primaryPack: a.primaryPack, activePreset: "be-gp", autoMode: false, autoDetectedPack: null }));
    fake.on("scrub_text", () =>
      scrubResponse({
        cleanText: "again",
        activeDomain: { primaryPack: "medical", activePreset: "be-gp", autoMode: false, autoDetectedPack: null },
      }),
    );
    render(<Sidebar />);
    await act(async () => {
      fireEvent.click(screen.getByText("Medical & Clinical"));
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(fake.calls).toEqual([
      { command: "update_pack_selection", args: { primaryPack: "medical", activePreset: null, autoMode: false } },
      { command: "scrub_text", args: { req: { text: scrubResponse().originalText } } },
    ]);
    const ui = uiStore.getState();
    expect([ui.activePack, ui.autoMode, ui.sourceName, ui.cleanText]).toEqual(["medical", false, "scan.pdf", "again"]);
    expect(ui.confirmationToast).toBeNull();
  });

  describe("a pack click in a PDF session", () => {
    const PDF = "/home/u/scan.pdf";
    const click = async () => {
      render(<Sidebar />);
      await act(async () => {
        fireEvent.click(screen.getByText("Legal"));
        await new Promise((r) => setTimeout(r, 0));
      });
    };
    beforeEach(() => {
      uiStore.getState().setAppStatus(status());
      uiStore
        .getState()
        .setSession(scrubResponse({ stats: { ...scrubResponse().stats, pageCount: 2 } }), "scan.pdf", { file: PDF });
      fake.on("update_pack_selection", (a) => ({ primaryPack: a.primaryPack, activePreset: null, autoMode: false, autoDetectedPack: null }));
      fake.on("scrub_text", () => scrubResponse({ cleanText: "as text" }));
    });

    it("scrubs the PDF again from its file, so the burn-in keeps its pages", async () => {
      fake.on("scrub_file", () => scrubResponse({ cleanText: "as pdf", stats: { ...scrubResponse().stats, pageCount: 2 } }));
      await click();
      expect(fake.calls.map((c) => c.command)).toEqual(["update_pack_selection", "scrub_file"]);
      expect(fake.callsOf("scrub_file")).toEqual([{ path: PDF }]);
      const ui = uiStore.getState();
      expect([ui.cleanText, ui.sourceName, ui.sourceFile, ui.stats?.pageCount, ui.isScrubbing]).toEqual(["as pdf", "scan.pdf", PDF, 2, false]);
    });

    it("a file that cannot be read again is scrubbed as text, and the page no longer counts on the PDF", async () => {
      fake.on("scrub_file", () => {
        throw "Failed to resolve input file path: No such file or directory";
      });
      await click();
      expect(fake.calls.map((c) => c.command)).toEqual(["update_pack_selection", "scrub_file", "scrub_text"]);
      const ui = uiStore.getState();
      expect([ui.cleanText, ui.sourceName, ui.sourceFile]).toEqual(["as text", "scan.pdf", null]);
      expect(ui.errorMsg).toBe("Failed to resolve input file path: No such file or directory");
    });
  });

  it("without a document a pack click only selects; a failure goes to the error strip", async () => {
    uiStore.getState().setAppStatus(status());
    fake.on("update_pack_selection", () => {
      throw "unknown domain pack: x";
    });
    render(<Sidebar />);
    await act(async () => {
      fireEvent.click(screen.getByText("Legal"));
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(fake.callsOf("scrub_text")).toEqual([]);
    expect(uiStore.getState().errorMsg).toBe("unknown domain pack: x");
  });

  it.each<[string[], boolean, string[]]>([
    [["general", "medical"], true, ["Auto", "General", "Medical & Clinical"]],
    [["legal"], false, ["Legal"]],
  ])("visible packs %j: Auto entry %s", (visiblePacks, auto, labels) => {
    uiStore.getState().setAppStatus(status({}, { visiblePacks }));
    render(<Sidebar />);
    const names = screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(names).toEqual(labels);
    expect(names.includes("Auto")).toBe(auto);
  });

  it("automatic mode with a document names the detected pack", () => {
    uiStore.getState().setAppStatus(status());
    uiStore.getState().setSession(
      scrubResponse({ activeDomain: { primaryPack: "legal", activePreset: null, autoMode: true, autoDetectedPack: "legal" } }),
      "x",
    );
    render(<Sidebar />);
    expect(screen.getByText("Auto → Legal")).toBeTruthy();
  });

  it.each([
    [247, "4:07"],
    [0, "0:00"],
    [3600, "60:00"],
  ])("formatCountdown(%d) = %s", (secs, text) => {
    expect(formatCountdown(secs)).toBe(text);
  });
});
