import { describe, expect, it } from "vitest";
import { fill, lookup, packName, progressText, TABLES, textsFor } from "../src/texts";
import type { TextTable } from "../src/texts";

function flatten(node: unknown, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(node as Record<string, unknown>)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") out.set(path, value);
    else for (const [k, v] of flatten(value, path)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{[a-z]+\}/g)].map((m) => m[0]).sort();
const english = flatten(TABLES.en);

describe("text tables", () => {
  it("English has the screens' 186 keys (46 at the top and seven groups), then the page's own notes", () => {
    const own = flatten({ notes: TABLES.en.notes });
    expect(english.size - own.size).toBe(186);
    const top = Object.entries(TABLES.en).filter(([, v]) => typeof v === "string");
    expect(top).toHaveLength(46);
    const groups = Object.keys(TABLES.en).filter((k) => typeof (TABLES.en as Record<string, unknown>)[k] !== "string");
    expect(groups).toEqual(["legendPopover", "progress", "packs", "wizard", "settingsModal", "guidedTour", "bottomBar", "notes"]);
    expect([...own.keys()].sort()).toEqual(["notes.burnInLost", "notes.burnInNeedsPdf", "notes.ocrPackages"]);
  });

  // The notes are the page's own words: each language says them in its own.
  it.each(["fr", "nl", "de"] as const)("%s translates the page's own notes", (code) => {
    for (const [key, value] of Object.entries(TABLES[code].notes)) {
      expect(value, key).not.toBe(TABLES.en.notes[key as keyof TextTable["notes"]]);
    }
  });

  it.each(Object.keys(TABLES))("%s has every English key and nothing else, all non-empty", (code) => {
    const table = flatten(TABLES[code as keyof typeof TABLES]);
    expect([...table.keys()].sort()).toEqual([...english.keys()].sort());
    for (const [key, value] of table) expect(value.trim(), key).not.toBe("");
  });

  it.each(Object.keys(TABLES))("%s carries the same placeholders under each key", (code) => {
    const table = flatten(TABLES[code as keyof typeof TABLES]);
    for (const [key, value] of english) {
      expect(placeholders(table.get(key) ?? ""), key).toEqual(placeholders(value));
    }
  });

  it("only the seven known texts have placeholders", () => {
    const withMarks = [...english].filter(([, v]) => placeholders(v).length > 0).map(([k]) => k);
    expect(withMarks.sort()).toEqual(
      [
        "autoPackArrow",
        "copyAndOpenIn",
        "copiedOpenToastMac",
        "copiedOpenToastOther",
        "copiedButOpenFailed",
        "guidedTour.stepCounter",
        "bottomBar.savedSafeToast",
      ].sort(),
    );
  });

  it.each(Object.keys(TABLES))("%s names the product in the same 14 texts", (code) => {
    const table = flatten(TABLES[code as keyof typeof TABLES]);
    const named = (t: Map<string, string>) => [...t].filter(([, v]) => v.includes("Quorvel")).map(([k]) => k);
    expect(named(table)).toEqual(named(english));
    expect(named(table)).toHaveLength(14);
  });

  it.each([
    ["fr", TABLES.fr],
    ["nl", TABLES.nl],
    ["de", TABLES.de],
    ["en", TABLES.en],
    ["es", TABLES.en],
    ["", TABLES.en],
    [undefined, TABLES.en],
    [null, TABLES.en],
    ["FR", TABLES.en],
  ])("textsFor(%j)", (code, table) => {
    expect(textsFor(code as string | undefined)).toBe(table);
  });
});

describe("filling placeholders", () => {
  it.each([
    [TABLES.en.copyAndOpenIn, { name: "Copilot" }, "Copy & Open in Copilot"],
    [TABLES.fr.copyAndOpenIn, { name: "Copilot" }, "Copier & ouvrir (Copilot)"],
    [TABLES.de.guidedTour.stepCounter, { step: 3, total: 4 }, "3 / 4"],
    [TABLES.en.copiedButOpenFailed, { name: "Gemini", error: "no browser" }, "Copied to clipboard, but failed to open Gemini: no browser"],
    // Values go in as they are, "$&" and markup included.
    [TABLES.en.autoPackArrow, { pack: "<b>$&</b>" }, "Auto → <b>$&</b>"],
    // One pass per placeholder, in order: a name that contains "{error}" gets the error.
    ["{name}: {error}", { name: "{error}", error: "E" }, "E: {error}"],
    // A placeholder that is not in the text is skipped.
    ["Saved", { format: "PDF" }, "Saved"],
  ])("fill(%j, %j)", (text, values, expected) => {
    expect(fill(text, values)).toBe(expected);
  });

  it("the tour counter reads 3 / 4 in every language", () => {
    for (const table of Object.values(TABLES)) {
      expect(fill(table.guidedTour.stepCounter, { step: 3, total: 4 })).toBe("3 / 4");
    }
  });
});

describe("lookups", () => {
  const t: TextTable = TABLES.nl;
  it.each([
    ["received", t.progress.received],
    ["extracting_pdf", t.progress.extracting_pdf],
    ["idle", t.progress.scrubbing],
    ["done", t.progress.scrubbing],
    ["unknown_stage", ""],
    ["workingSubtitle", ""],
  ])("progress %s", (stage, expected) => {
    expect(progressText(t, stage)).toBe(expected);
  });

  it("pack names come from the table, else the back end's name, else the id", () => {
    expect(packName(t, "medical", "Reported")).toBe("Medisch & klinisch");
    expect(packName(t, "custom", "Reported")).toBe("Reported");
    expect(packName(t, "custom")).toBe("custom");
    expect(lookup(t, "packs.toString")).toBeUndefined();
    expect(lookup(t, "packs")).toBeUndefined();
  });
});
