// The tour's samples against the real back end: the rule-based pass alone
// (no model in the fresh data folder) must find every fictional identifier in
// every language under every pack. Runs when QUORVEL_HEADLESS names the back-end program
// (ctest ui.tour-sample); skipped in the plain unit run.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  collectPlaceholders,
  simulatedReply,
  TOUR_SAMPLE_PACKS,
  TOUR_SAMPLE_VALUES,
  tourSample,
} from "../src/onboarding/tourSample";
import type { DetectedSpan, RehydrateResult, ScrubSessionResponse } from "../src/types";

const program = process.env.QUORVEL_HEADLESS ?? "";

describe.skipIf(program === "")("tour samples in the real back end", () => {
  let dir = "";
  let child: ReturnType<typeof spawn>;
  const waiting = new Map<number, (line: { ok?: unknown; error?: string }) => void>();
  let nextId = 1;
  const call = <T>(command: string, args: Record<string, unknown>) =>
    new Promise<T>((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, (r) => (r.error !== undefined ? reject(new Error(r.error)) : resolve(r.ok as T)));
      child.stdin!.write(JSON.stringify({ id, command, args }) + "\n");
    });

  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "quorvel-tour-"));
    child = spawn(program, ["--data-dir", dir], { stdio: ["pipe", "pipe", "inherit"] });
    createInterface({ input: child.stdout! }).on("line", (text) => {
      const line = JSON.parse(text) as { id?: number; ok?: unknown; error?: string };
      if (line.id !== undefined) waiting.get(line.id)?.(line);
    });
  });
  afterAll(async () => {
    child.stdin!.end();
    await new Promise((r) => child.once("exit", r));
    rmSync(dir, { recursive: true, force: true });
  });

  const covered = (spans: DetectedSpan[], text: string, value: string) => {
    const at = text.indexOf(value);
    return spans.some((s) => s.active && s.startUtf16 <= at && s.endUtf16 >= at + value.length);
  };

  // Each pack reads names after its own labels; the sample written for a pack
  // must be hidden whole when that pack scrubs it.
  const cases = TOUR_SAMPLE_PACKS.flatMap((pack) => ["en", "fr", "nl", "de"].map((code) => [pack, code]));
  it.each(cases)("%s, %s: every identifier is hidden and the answer restores them", async (pack, code) => {
    await call("update_pack_selection", { primaryPack: pack, activePreset: null, autoMode: false });
    const sample = tourSample(code, pack);
    expect(sample.pack).toBe(pack);
    const r = await call<ScrubSessionResponse>("scrub_text", { req: { text: sample.text, languageHint: code } });
    expect(r.activeDomain?.primaryPack).toBe(pack);
    const kinds = new Set(r.spans.map((s) => s.kind));
    for (const [what, value] of Object.entries(TOUR_SAMPLE_VALUES)) {
      expect(covered(r.spans, r.originalText, value), `${what} "${value}" not found (kinds: ${[...kinds].join(", ")})`).toBe(true);
      expect(r.cleanText).not.toContain(value);
    }
    const street = sample.text.split("\n")[2].replace(/^[^:]*:\s*/, "").split(",")[0];
    expect(covered(r.spans, r.originalText, street), `address "${street}" not found (kinds: ${[...kinds].join(", ")})`).toBe(true);
    for (const kind of ["NISS", "EMAIL", "PHONE", "IBAN", "ADDRESS"]) expect(kinds, kind).toContain(kind);
    expect(r.stats.pass2Ms).toBe(0);

    const answer = simulatedReply(code, collectPlaceholders(r.spans, r.cleanText));
    const restored = await call<RehydrateResult>("restore_response", { responseText: answer });
    expect(restored.unknownPlaceholders).toEqual([]);
    for (const value of [TOUR_SAMPLE_VALUES.name, TOUR_SAMPLE_VALUES.nationalNumber, TOUR_SAMPLE_VALUES.iban]) {
      expect(restored.restoredText).toContain(value);
    }
  });
});
