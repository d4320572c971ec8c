import { describe, expect, it } from "vitest";
import { choosePack } from "../src/store/packRule";
import type { PackFallback, PackSelection, PackWish } from "../src/store/packRule";

const ALL = ["general", "medical", "legal", "finance", "school"];

describe("choosePack", () => {
  it.each<[string, string[] | null, PackWish, PackFallback, PackSelection]>([
    [
      "a shown pack keeps its preset; an unset preset is the pack's default",
      ALL,
      { auto: false, pack: "medical" },
      {},
      { activePack: "medical", activePreset: "be-gp", autoMode: false, autoDetectedPack: null },
    ],
    [
      "a hidden pack gives way to the first shown one with that pack's default preset",
      ["medical", "legal"],
      { auto: false, pack: "finance", preset: "f1" },
      {},
      { activePack: "medical", activePreset: "be-gp", autoMode: false, autoDetectedPack: null },
    ],
    [
      "the back end's answer keeps its preset on the stand-in pack",
      ["school", "legal"],
      { auto: false, pack: "finance", preset: "f1" },
      { keepPreset: true },
      { activePack: "school", activePreset: "f1", autoMode: false, autoDetectedPack: null },
    ],
    [
      "one shown pack ends automatic mode, and with it the detected pack",
      ["legal"],
      { auto: true, pack: "legal", preset: null, detected: "legal" },
      {},
      { activePack: "legal", activePreset: null, autoMode: false, autoDetectedPack: null },
    ],
    [
      "a hidden detected pack is replaced by the kept one",
      ["general", "legal"],
      { auto: true, pack: "general", preset: null, detected: "medical" },
      { detected: "legal" },
      { activePack: "general", activePreset: null, autoMode: true, autoDetectedPack: "legal" },
    ],
    [
      "automatic mode off: the manual choice, hidden, falls to the first shown pack",
      ["medical", "legal"],
      { auto: false, pack: "legal", preset: null, manual: { pack: "school" } },
      { keepPreset: true },
      { activePack: "medical", activePreset: "be-gp", autoMode: false, autoDetectedPack: null },
    ],
    [
      "automatic mode on: the manual choice is not used",
      null,
      { auto: true, pack: "legal", preset: null, manual: { pack: "school", preset: "s1" } },
      { keepPreset: true },
      { activePack: "legal", activePreset: null, autoMode: true, autoDetectedPack: null },
    ],
  ])("%s", (_name, visible, wish, fallback, expected) => {
    expect(choosePack(visible, wish, fallback)).toEqual(expected);
  });
});
