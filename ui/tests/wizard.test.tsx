import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppShell } from "../src/components/AppShell";
import { setHost } from "../src/host";
import { FakeHost } from "../src/host/fake";
import { downloadPercent } from "../src/onboarding/wizardModel";
import { resetUiStore, uiStore } from "../src/store/store";
import type { AppSettings } from "../src/types";
import { scrubResponse, settings, status } from "./fixtures";

// Rendering the whole page in jsdom is slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 30_000 });

let fake: FakeHost;
const ui = () => uiStore.getState();
const flush = () =>
  act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
const click = async (el: HTMLElement) => {
  fireEvent.click(el);
  await flush();
};
const button = (name: string) => screen.getByRole("button", { name });
const box = (name: string) => screen.getByRole("checkbox", { name }) as HTMLInputElement;

/** A back end that keeps what update_settings wrote and reports it in the status. */
function backendWith(initial: Partial<AppSettings>, activePack = "general") {
  let saved = settings({ onboardingComplete: false, ...initial });
  fake = new FakeHost()
    .on("get_app_status", () => ({
      ...status({ activeDomain: { primaryPack: activePack, activePreset: null, autoMode: false, autoDetectedPack: null } }),
      settings: saved,
    }))
    .on("list_packs", () => [])
    .on("list_ocr_languages", () => [])
    .on("update_settings", (args) => (saved = { ...saved, ...(args.req as Partial<AppSettings>) }))
    .on("update_pack_selection", (args) => ({
      primaryPack: args.primaryPack,
      activePreset: args.activePreset,
      autoMode: args.autoMode,
      autoDetectedPack: null,
    }))
    .on("clear_memory", () => true)
    .on("scrub_text", () => scrubResponse());
  setHost(fake);
}

beforeEach(() => {
  resetUiStore();
  uiStore.setState({ modelDownloadProgress: null });
});
afterEach(() => {
  cleanup();
  setHost(null);
});

describe("first-run wizard", () => {
  it("a first run on the medical pack offers general and medical; Use defaults saves exactly those", async () => {
    backendWith({}, "medical");
    render(<AppShell />);
    await flush();
    expect(box("General").checked && box("Medical & Clinical").checked).toBe(true);
    expect(box("Legal").checked).toBe(false);
    // Choices made before "Use defaults" do not count: it saves the first-run offer.
    fireEvent.click(box("Legal"));
    await click(button("Use defaults"));
    expect(fake.callsOf("update_settings")).toEqual([
      {
        req: {
          language: "en",
          visiblePacks: ["general", "medical"],
          modeToggleVisibility: "auto",
          showAiShortcuts: true,
          defaultDomain: "general",
          autoDetectPack: true,
          onboardingComplete: true,
        },
      },
    ]);
    expect(fake.callsOf("update_pack_selection")).toEqual([]);
    expect(fake.calls.filter((c) => c.command === "get_app_status")).toHaveLength(2);
    expect(screen.getByTestId("main-layout")).toBeTruthy();
  });

  it("only legal: one pack saved as default, no automatic detection, the back end moved to that pack", async () => {
    backendWith({ defaultDomain: "general" });
    render(<AppShell />);
    await flush();
    fireEvent.click(box("Legal"));
    fireEvent.click(box("General"));
    expect(box("Legal").disabled).toBe(true);
    fireEvent.click(button("Continue"));
    fireEvent.click(screen.getByRole("radio", { name: /Always show/ }));
    fireEvent.click(screen.getByRole("switch"));
    await click(button("Finish setup"));
    expect(fake.callsOf("update_settings")).toEqual([
      {
        req: {
          language: "en",
          visiblePacks: ["legal"],
          modeToggleVisibility: "always",
          showAiShortcuts: false,
          defaultDomain: "legal",
          autoDetectPack: false,
          onboardingComplete: true,
        },
      },
    ]);
    expect(fake.callsOf("update_pack_selection")).toEqual([{ primaryPack: "legal", activePreset: null, autoMode: false }]);
    expect(ui().activePack).toBe("legal");
  });

  it("the last pack cannot be unchecked and the note says why", async () => {
    backendWith({});
    render(<AppShell />);
    await flush();
    fireEvent.click(button("Select all"));
    expect(screen.queryByTestId("wizard-at-least-one")).toBeNull();
    for (const name of ["General", "Medical & Clinical", "Legal", "Finance"]) fireEvent.click(box(name));
    expect(box("Family & School").checked).toBe(true);
    expect(box("Family & School").disabled).toBe(true);
    fireEvent.click(box("Family & School"));
    expect(box("Family & School").checked).toBe(true);
    expect(screen.getByTestId("wizard-at-least-one").textContent).toBe(
      "At least one pack must stay visible in the sidebar.",
    );
    // Back and forth keeps the choice.
    fireEvent.click(button("Continue"));
    fireEvent.click(button("Back"));
    expect(box("Family & School").checked && !box("General").checked).toBe(true);
  });

  it("a failed finish shows the back end's text and keeps the wizard open for another try", async () => {
    backendWith({});
    fake.on("update_settings", () => {
      throw "could not write settings.json";
    });
    render(<AppShell />);
    await flush();
    await click(button("Use defaults"));
    expect(screen.getByTestId("error").textContent).toContain("could not write settings.json");
    expect(screen.getByTestId("wizard")).toBeTruthy();
    expect((button("Use defaults") as HTMLButtonElement).disabled).toBe(false);
  });

  it("Take a quick tour finishes the setup and starts the tour", async () => {
    backendWith({});
    render(<AppShell />);
    await flush();
    fireEvent.click(button("Continue"));
    await click(button("Take a quick tour"));
    expect(fake.callsOf("update_settings")).toHaveLength(1);
    expect(ui().tourActive).toBe(true);
    expect(ui().tourStep).toBe(1);
  });
});

describe("model block", () => {
  it.each([
    ["no event yet", null, 0],
    ["no total", { downloadedBytes: 10, totalBytes: 0, fileName: "a", stage: "downloading" }, 0],
    ["config and tokenizer already there", { downloadedBytes: 12_395_724, totalBytes: 388_096_851, fileName: "model_int8.onnx", stage: "downloading" }, 3],
    ["a half rounds up", { downloadedBytes: 1, totalBytes: 200, fileName: "a", stage: "downloading" }, 1],
    ["the final event", { downloadedBytes: 388_096_851, totalBytes: 388_096_851, fileName: "complete", stage: "ready" }, 100],
    ["more than the total", { downloadedBytes: 11, totalBytes: 10, fileName: "a", stage: "downloading" }, 100],
  ])("percentage: %s", (_n, progress, percent) => {
    expect(downloadPercent(progress)).toBe(percent);
  });

  const toStep2 = async () => {
    render(<AppShell />);
    await flush();
    fireEvent.click(button("Continue"));
  };

  it("a download shows progress events, then the ready line and a fresh status", async () => {
    backendWith({});
    let finish!: () => void;
    fake.on("download_model", () => new Promise((r) => (finish = () => r(true))));
    await toStep2();
    fireEvent.click(button("Download Local Model (~434 MB)"));
    await flush();
    expect((button("Downloading & verifying SHA-256...") as HTMLButtonElement).disabled).toBe(true);
    expect((button("Import Local Model Folder") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTestId("wizard-download-progress").textContent).toContain("... — 0%");
    act(() =>
      fake.emit("model-download-progress", {
        downloadedBytes: 12_395_724,
        totalBytes: 388_096_851,
        fileName: "model_int8.onnx",
        stage: "downloading",
      }),
    );
    expect(screen.getByTestId("wizard-download-progress").textContent).toContain("model_int8.onnx — 3%");
    fake.on("get_app_status", () => status({ modelReady: true }, { onboardingComplete: false }));
    await act(async () => {
      finish();
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(screen.getByText("Local model verified & ready on this device.")).toBeTruthy();
    expect(ui().appStatus?.modelReady).toBe(true);
  });

  it("a failed download shows its text; the next attempt clears it first", async () => {
    backendWith({});
    fake.on("download_model", () => {
      throw "every mirror failed: connection refused";
    });
    await toStep2();
    await click(button("Download Local Model (~434 MB)"));
    expect(screen.getByTestId("wizard-model-error").textContent).toBe("every mirror failed: connection refused");
    fake.on("pick_and_import_model_folder", () => null);
    await click(button("Import Local Model Folder"));
    // A cancelled folder dialog changes nothing and says nothing.
    expect(screen.queryByTestId("wizard-model-error")).toBeNull();
    expect(screen.getByTestId("wizard-model")).toBeTruthy();
    expect(fake.callsOf("get_app_status")).toHaveLength(1);
  });
});

describe("reopened wizard", () => {
  const reopen = async () => {
    backendWith({ onboardingComplete: true, visiblePacks: ["finance", "legal"], modeToggleVisibility: "hide" });
    render(<AppShell />);
    await flush();
    act(() => ui().setOnboardingWizardOpen(true));
  };

  it("starts from the saved choices and closes on Escape without saving", async () => {
    await reopen();
    const wizard = within(screen.getByTestId("wizard"));
    expect((wizard.getByRole("checkbox", { name: "Legal" }) as HTMLInputElement).checked).toBe(true);
    expect((wizard.getByRole("checkbox", { name: "Finance" }) as HTMLInputElement).checked).toBe(true);
    expect((wizard.getByRole("checkbox", { name: "General" }) as HTMLInputElement).checked).toBe(false);
    expect(wizard.queryByText("Use defaults")).toBeNull();
    fireEvent.click(wizard.getByRole("button", { name: "Continue" }));
    expect((wizard.getByRole("radio", { name: /Hide/ }) as HTMLInputElement).checked).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByTestId("wizard")).toBeNull();
    expect(fake.callsOf("update_settings")).toEqual([]);
  });

  it("Escape while the finish is saving does not close it", async () => {
    await reopen();
    let release!: () => void;
    fake.on("update_settings", (args) => new Promise((r) => (release = () => r(settings(args.req as object)))));
    fireEvent.click(button("Continue"));
    await click(button("Finish setup"));
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(screen.getByTestId("wizard"));
    expect(screen.getByTestId("wizard")).toBeTruthy();
    await act(async () => {
      release();
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(screen.queryByTestId("wizard")).toBeNull();
  });

  it("French relabels the wizard at once and stays saved after Cancel", async () => {
    await reopen();
    fireEvent.change(screen.getByRole("combobox", { name: "Interface Language" }), { target: { value: "fr" } });
    await flush();
    expect(screen.getByText("Bienvenue dans Quorvel")).toBeTruthy();
    expect(fake.callsOf("update_settings")).toEqual([{ req: { language: "fr" } }]);
    // The close button and the footer's Cancel carry the same label.
    const cancels = screen.getAllByRole("button", { name: "Annuler" });
    expect(cancels).toHaveLength(2);
    await click(cancels[1]);
    expect(screen.queryByTestId("wizard")).toBeNull();
    expect(ui().appStatus?.settings.language).toBe("fr");
  });
});
