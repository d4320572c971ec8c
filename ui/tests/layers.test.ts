// The page's layers: screens draw and start flows; only the flows talk to the
// back end; the store and the pure models know neither.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const SRC = resolve(__dirname, "../src");

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

/** The folders under src/ that a file imports from, by its relative imports. */
function importedFolders(file: string): string[] {
  const text = readFileSync(file, "utf8");
  const out: string[] = [];
  for (const m of text.matchAll(/from\s+"(\.[^"]+)"/g)) {
    const target = relative(SRC, resolve(join(file, ".."), m[1]));
    out.push(target.split("/")[0] === "backend" ? "backend" : target.split("/")[0]);
  }
  return out;
}

describe("layers of the page", () => {
  it.each<[string, string[]]>([
    ["components", ["backend"]],
    ["onboarding", ["backend", "flows", "components"]],
    ["store", ["backend", "flows", "components", "host"]],
    ["flows", ["components"]],
  ])("%s never imports from %j", (folder, forbidden) => {
    const offending = sources(join(SRC, folder)).flatMap((file) =>
      importedFolders(file)
        .filter((f) => forbidden.includes(f))
        .map((f) => `${relative(SRC, file)} → ${f}`),
    );
    expect(offending).toEqual([]);
  });
});
