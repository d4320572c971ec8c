import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppShell } from "../src/components/AppShell";
import { setHost } from "../src/host";
import { FakeHost } from "../src/host/fake";
import { DEFAULT_AI_SHORTCUTS } from "../src/onboarding/settingsModel";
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
const dialog = () => within(screen.getByTestId("settings-dialog"));
const button = (name: string) => dialog().getByRole("button", { name }) as HTMLButtonElement;

async function open(over: Partial<AppSettings> = {}) {
  // The back end's state as the commands leave it: the page reads it again after a save.
  let stored = settings({ aiShortcuts: DEFAULT_AI_SHORTCUTS.map((s) => ({ ...s })), ...over });
  let domain = status().activeDomain;
  fake = new FakeHost()
    .on("get_app_status", () => ({ ...status(), settings: stored, activeDomain: domain }))
    .on("list_packs", () => [])
    .on("list_ocr_languages", () => [
      { code: "eng", displayName: "English", available: true },
      { code: "nld", displayName: "Dutch", available: false },
    ])
    .on("update_settings", (args) => (stored = { ...stored, ...(args.req as Partial<AppSettings>) }))
    .on(
      "update_pack_selection",
      (args) =>
        (domain = {
          primaryPack: args.primaryPack as string,
          activePreset: args.activePreset as string | null,
          autoMode: args.autoMode as boolean,
          autoDetectedPack: null,
        }),
    )
    .on("scrub_text", () => scrubResponse())
    .on("get_third_party_licenses", () => "onnxruntime: MIT License\n<b>not markup</b>");
  setHost(fake);
  render(<AppShell />);
  await flush();
  act(() => ui().setSettingsOpen(true));
}

async function save() {
  fireEvent.click(button("Save Settings"));
  await flush();
}

beforeEach(() => {
  resetUiStore();
  uiStore.setState({ noticesText: null, noticesLoading: false });
});
afterEach(() => {
  cleanup();
  setHost(null);
});

describe("settings dialog", () => {
  it("unchecking all but finance moves the default domain there; one save with exactly the dialog's keys", async () => {
    await open({ defaultDomain: "medical" });
    act(() => uiStore.setState({ activePack: "medical", originalText: "Jan Peeters", stats: scrubResponse().stats }));
    const domain = dialog().getByRole("combobox", { name: "Default Domain" }) as HTMLSelectElement;
    expect(domain.value).toBe("medical");
    fireEvent.click(dialog().getByRole("tab", { name: "Appearance" }));
    for (const name of ["General", "Medical & Clinical", "Legal", "Family & School"]) {
      fireEvent.click(dialog().getByRole("checkbox", { name }));
    }
    expect((dialog().getByRole("checkbox", { name: "Finance" }) as HTMLInputElement).disabled).toBe(true);
    expect(dialog().getByTestId("settings-at-least-one")).toBeTruthy();
    fireEvent.click(dialog().getByRole("tab", { name: "General" }));
    expect((dialog().getByRole("combobox", { name: "Default Domain" }) as HTMLSelectElement).value).toBe("finance");
    await save();
    expect(fake.callsOf("update_settings")).toEqual([
      {
        req: {
          language: "en",
          autoClearMinutes: 5,
          clinicalDateMode: "month_year",
          defaultDomain: "finance",
          aiShortcuts: DEFAULT_AI_SHORTCUTS,
          visiblePacks: ["finance"],
          modeToggleVisibility: "auto",
          showAiShortcuts: true,
        },
      },
    ]);
    expect(screen.queryByTestId("settings-dialog")).toBeNull();
    expect(ui().activePack).toBe("finance");
    // The pack of the loaded text changed: it is scrubbed again and keeps its name.
    expect(fake.callsOf("scrub_text")).toEqual([{ req: { text: "Jan Peeters" } }]);
  });

  it.each([
    ["another scheme", "ftp://files.example.org/ai"],
    ["the scheme alone", "https://"],
    ["no URL at all", "   "],
  ])("an enabled shortcut with %s blocks saving until the row is disabled", async (_n, url) => {
    await open();
    const row = within(dialog().getByTestId("ai-shortcut-2"));
    fireEvent.change(row.getAllByRole("textbox")[1], { target: { value: url } });
    expect(row.getByText("Enter a valid http:// or https:// URL.")).toBeTruthy();
    expect(button("Save Settings").disabled).toBe(true);
    await save();
    expect(fake.callsOf("update_settings")).toEqual([]);
    fireEvent.click(row.getByRole("checkbox", { name: "AI Shortcut 2" }));
    expect(row.queryByText("Enter a valid http:// or https:// URL.")).toBeNull();
    expect(button("Save Settings").disabled).toBe(false);
  });

  it("an enabled shortcut without a name is an error; names and URLs are saved trimmed", async () => {
    await open();
    const row = within(dialog().getByTestId("ai-shortcut-1"));
    const [name, url] = row.getAllByRole("textbox");
    fireEvent.change(name, { target: { value: "  " } });
    expect(row.getByText("Name is required when enabled.")).toBeTruthy();
    expect(button("Save Settings").disabled).toBe(true);
    fireEvent.change(name, { target: { value: "  Copilot " } });
    fireEvent.change(url, { target: { value: " https://copilot.example.com/ " } });
    await save();
    const sent = (fake.callsOf("update_settings")[0].req as AppSettings).aiShortcuts;
    expect(sent[0]).toEqual({ id: "gemini", enabled: true, name: "Copilot", url: "https://copilot.example.com/" });
  });

  it("a stored list of two shortcuts opens with the three defaults; Reset puts them back", async () => {
    await open({ aiShortcuts: DEFAULT_AI_SHORTCUTS.slice(0, 2).map((s) => ({ ...s, name: "Mine" })) });
    const names = () => [1, 2, 3].map((i) => (within(dialog().getByTestId(`ai-shortcut-${i}`)).getAllByRole("textbox")[0] as HTMLInputElement).value);
    expect(names()).toEqual(["Gemini", "Claude", "ChatGPT"]);
    fireEvent.change(within(dialog().getByTestId("ai-shortcut-3")).getAllByRole("textbox")[0], { target: { value: "X" } });
    fireEvent.click(button("Reset to defaults"));
    expect(names()).toEqual(["Gemini", "Claude", "ChatGPT"]);
  });

  it.each<[string, number | null, (d: ReturnType<typeof dialog>) => void, boolean]>([
    ["only the auto-clear delay, text loaded", null, (d) => fireEvent.change(d.getByRole("combobox", { name: /Auto-clear/ }), { target: { value: "15" } }), false],
    ["the clinical date mode, text loaded", null, (d) => fireEvent.change(d.getByRole("combobox", { name: /Clinical Dates/ }), { target: { value: "relative" } }), true],
    ["the clinical date mode, PDF loaded", 3, (d) => fireEvent.change(d.getByRole("combobox", { name: /Clinical Dates/ }), { target: { value: "relative" } }), false],
  ])("re-scrub after changing %s: %s", async (_n, pageCount, change, rescrub) => {
    await open();
    act(() => uiStore.setState({ originalText: "Jan", sourceName: "note.txt", stats: { ...scrubResponse().stats, pageCount } }));
    change(dialog());
    await save();
    expect(fake.callsOf("scrub_text").length).toBe(rescrub ? 1 : 0);
    if (rescrub) expect(ui().sourceName).toBe("note.txt");
  });

  it("a saved delay outside the six choices is saved back unchanged", async () => {
    await open({ autoClearMinutes: 7 });
    await save();
    expect((fake.callsOf("update_settings")[0].req as AppSettings).autoClearMinutes).toBe(7);
  });

  it("Deutsch relabels the dialog before saving; Escape keeps the window's language", async () => {
    await open();
    fireEvent.change(dialog().getByRole("combobox", { name: "Interface Language" }), { target: { value: "de" } });
    expect(dialog().getByRole("heading", { name: "Quorvel-Einstellungen" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Settings" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByTestId("settings-dialog")).toBeNull();
    expect(fake.callsOf("update_settings")).toEqual([]);
    act(() => ui().setSettingsOpen(true));
    expect(dialog().getByRole("heading", { name: "Quorvel Settings" })).toBeTruthy();
  });

  it("OCR languages are chips; the Debian packages that add them are named", async () => {
    await open();
    expect(dialog().getByText("ENG ✓")).toBeTruthy();
    expect(dialog().getByText("NLD !")).toBeTruthy();
    expect(dialog().getByTestId("ocr-packages").textContent).toContain(
      "tesseract-ocr-eng, tesseract-ocr-fra, tesseract-ocr-nld, tesseract-ocr-deu",
    );
  });

  it.each([
    ["fr", "D'autres langues OCR s'installent avec les paquets Debian"],
    ["nl", "Meer OCR-talen komen uit de Debian-pakketten"],
    ["de", "Weitere OCR-Sprachen kommen aus den Debian-Paketen"],
  ])("the OCR note follows the dialog's language (%s)", async (code, note) => {
    await open();
    fireEvent.change(dialog().getByLabelText("Interface Language"), { target: { value: code } });
    expect(dialog().getByTestId("ocr-packages").textContent).toContain(note);
    expect(dialog().getByTestId("ocr-packages").textContent).toContain("tesseract-ocr-deu");
  });

  it("the licence notices are fetched once and shown as text; Escape closes them first", async () => {
    await open();
    fireEvent.click(button("Third-Party Licenses"));
    await flush();
    expect(screen.getByTestId("notices-text").textContent).toBe("onnxruntime: MIT License\n<b>not markup</b>");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByTestId("notices-text")).toBeNull();
    expect(screen.getByTestId("settings-dialog")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    act(() => ui().setSettingsOpen(true));
    fireEvent.click(button("Third-Party Licenses"));
    expect(screen.getByTestId("notices-text")).toBeTruthy();
    expect(fake.callsOf("get_third_party_licenses")).toHaveLength(1);
  });

  it("a failed notices load goes to the error strip, closes the notices and is tried again next time", async () => {
    await open();
    fake.on("get_third_party_licenses", () => {
      throw "licence file missing";
    });
    fireEvent.click(button("Third-Party Licenses"));
    await flush();
    expect(ui().errorMsg).toBe("licence file missing");
    expect(screen.queryByText("Loading license notices...")).toBeNull();
    fireEvent.click(button("Third-Party Licenses"));
    await flush();
    expect(fake.callsOf("get_third_party_licenses")).toHaveLength(2);
  });

  it("Run setup wizard again closes the dialog without saving and reopens the wizard", async () => {
    await open();
    fireEvent.click(dialog().getByRole("tab", { name: "Appearance" }));
    fireEvent.click(button("Run setup wizard again"));
    expect(screen.queryByTestId("settings-dialog")).toBeNull();
    expect(screen.getByTestId("wizard")).toBeTruthy();
    expect(fake.callsOf("update_settings")).toEqual([]);
  });
});
