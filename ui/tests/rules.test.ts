import { describe, expect, it } from "vitest";
import {
  aiShortcutErrors,
  baseName,
  defaultPresetFor,
  firstDroppablePath,
  isMacPlatform,
  isModeSwitchVisible,
  isValidAiUrl,
  readyToast,
  visiblePackList,
} from "../src/store/rules";
import { en, } from "../src/texts/en";
import { fr } from "../src/texts/fr";
import { scrubResponse } from "./fixtures";

describe("visiblePackList", () => {
  it.each([
    [null, ["general", "medical", "legal", "finance", "school"]],
    [undefined, ["general", "medical", "legal", "finance", "school"]],
    [[], ["general"]],
    [[" Medical ", "unknown", "medical"], ["medical"]],
    [["school", "GENERAL", "school"], ["school", "general"]],
    [["nope"], ["general"]],
  ])("%j → %j", (list, expected) => {
    expect(visiblePackList(list as string[] | null | undefined)).toEqual(expected);
  });
});

describe("defaultPresetFor", () => {
  it.each<[string, string | null]>([
    ["medical", "be-gp"],
    ["general", null],
    ["legal", null],
    ["no-such-pack", null],
    ["constructor", null],
  ])("%s → %s", (pack, preset) => expect(defaultPresetFor(pack)).toBe(preset));
});

describe("isModeSwitchVisible", () => {
  it.each([
    ["always", "", null, null, true],
    ["hide", "text", "scan.pdf", 3, false],
    ["auto", "", "scan.pdf", 3, false],
    ["auto", "pasted", "Pasted Text", null, false],
    ["auto", "scan", "scan.pdf", 2, true],
    ["auto", "letter", "letter.docx", null, false],
    ["auto", "photo", "photo.TIFF", null, true],
    ["auto", "text", "notes.md", 0, true],
    [undefined, "photo", "x.jpeg", null, true],
    ["something", "text", "a.txt", null, false],
  ])("%s with %j named %j, pages %j → %s", (visibility, text, name, pages, expected) => {
    expect(isModeSwitchVisible(visibility, text, name, pages)).toBe(expected);
  });
});

describe("small helpers", () => {
  it.each([
    ["/home/u/scan.pdf", "scan.pdf"],
    ["C:\\Users\\u\\letter.docx", "letter.docx"],
    ["mixed/dir\\file.txt", "file.txt"],
    ["plain.md", "plain.md"],
    ["/trailing/", "/trailing/"],
  ])("baseName(%j) = %j", (path, expected) => {
    expect(baseName(path)).toBe(expected);
  });

  it.each([
    ["https://gemini.google.com/app", true],
    ["  http://localhost:8080/x  ", true],
    ["ftp://files.example.org", false],
    ["javascript:alert(1)", false],
    ["example.org/path", false],
    ["   ", false],
    ["https://", false],
  ])("isValidAiUrl(%j) = %s", (url, expected) => {
    expect(isValidAiUrl(url)).toBe(expected);
  });

  it.each([
    [{ id: "a", enabled: true, name: " ", url: "ftp://x" }, { name: true, url: true }],
    [{ id: "a", enabled: true, name: "Copilot", url: "https://copilot.microsoft.com" }, { name: false, url: false }],
    [{ id: "a", enabled: false, name: "", url: "nonsense" }, { name: false, url: false }],
  ])("aiShortcutErrors(%j)", (shortcut, expected) => {
    expect(aiShortcutErrors(shortcut)).toEqual(expected);
  });

  it.each([
    [{ userAgentData: { platform: "macOS" }, platform: "Linux x86_64" }, true],
    [{ platform: "MacIntel" }, true],
    [{ platform: "", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X)" }, true],
    [{ platform: "Linux x86_64", userAgent: "Mozilla/5.0 (Macintosh)" }, false],
    [{}, false],
  ])("isMacPlatform(%j) = %s", (nav, expected) => {
    expect(isMacPlatform(nav)).toBe(expected);
  });

  it.each([
    [["/a/data.csv", "/a/scan.PDF", "/a/b.txt"], "/a/scan.PDF"],
    [["/a/data.csv"], null],
    [["/a/notes.md"], "/a/notes.md"],
    [[], null],
  ])("firstDroppablePath(%j) = %j", (paths, expected) => {
    expect(firstDroppablePath(paths)).toBe(expected);
  });
});

describe("readyToast", () => {
  it("counts both tiers and names them in the table's language", () => {
    expect(readyToast(scrubResponse(), en)).toBe(
      "Ready to review: 3 items hidden (2 Direct IDs, 1 Indirect Clues)",
    );
    expect(readyToast(scrubResponse(), fr)).toBe(
      "Ready to review: 3 items hidden (2 Identifiants directs, 1 Indices indirects)",
    );
  });

  it.each([
    [true, "Ready to review: 3 items hidden (2 Direct IDs, 1 Indirect Clues) • 4p (Offline OCR)"],
    [false, "Ready to review: 3 items hidden (2 Direct IDs, 1 Indirect Clues) • 4p (Digital PDF)"],
  ])("adds the page count of a file (OCR %s)", (ocrUsed, expected) => {
    const r = scrubResponse();
    r.stats = { ...r.stats, pageCount: 4, ocrUsed };
    expect(readyToast(r, en)).toBe(expected);
  });
});
