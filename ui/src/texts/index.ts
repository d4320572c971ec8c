// The four built-in text tables and the helpers that read them.
import { de } from "./de";
import { en } from "./en";
import type { TextTable } from "./en";
import { fr } from "./fr";
import { nl } from "./nl";

export type { TextTable };
export const TABLES: Record<"en" | "fr" | "nl" | "de", TextTable> = { en, fr, nl, de };

/** "fr", "nl" and "de" have their own tables; every other code reads English. */
export function textsFor(language: string | null | undefined): TextTable {
  switch (language) {
    case "fr":
      return fr;
    case "nl":
      return nl;
    case "de":
      return de;
    default:
      return en;
  }
}

/** Placeholders in the order they are filled. */
export const PLACEHOLDER_ORDER = ["pack", "name", "error", "step", "total", "format"] as const;
export type PlaceholderValues = Partial<Record<(typeof PLACEHOLDER_ORDER)[number], string | number>>;

/**
 * Fills each given placeholder once, in the fixed order, into the text built
 * so far. Values go in as they are: the result is shown as text, never markup.
 */
export function fill(text: string, values: PlaceholderValues): string {
  let out = text;
  for (const key of PLACEHOLDER_ORDER) {
    const value = values[key];
    if (value === undefined) continue;
    const mark = `{${key}}`;
    const at = out.indexOf(mark);
    if (at < 0) continue;
    out = out.slice(0, at) + String(value) + out.slice(at + mark.length);
  }
  return out;
}

/** A text by its dotted key path, or undefined when the path has no text. */
export function lookup(table: TextTable, path: string): string | undefined {
  let node: unknown = table;
  for (const part of path.split(".")) {
    if (node === null || typeof node !== "object" || !Object.hasOwn(node, part)) return undefined;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === "string" ? node : undefined;
}

/** The shown name of a pack: its text, else the name the back end gave, else the id. */
export function packName(table: TextTable, id: string, reported?: string): string {
  return lookup(table, `packs.${id}.name`) ?? (reported || id);
}

/** The overlay title for a scrub stage; "idle" and "done" read as scrubbing. */
export function progressText(table: TextTable, stage: string): string {
  if (stage === "idle" || stage === "done") return table.progress.scrubbing;
  if (stage === "workingSubtitle" || stage === "pdfOnlyError") return "";
  return lookup(table, `progress.${stage}`) ?? "";
}
