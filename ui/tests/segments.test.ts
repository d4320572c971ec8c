import { describe, expect, it } from "vitest";
import {
  chipColour,
  chunkCuts,
  chunkSegments,
  redactionBar,
  sameChunk,
  sameSpanDrawing,
  segmentText,
  spanSegments,
} from "../src/components/review/segments";
import { selectionInside } from "../src/components/review/OriginalPane";
import { span } from "./fixtures";

const r = (id: string, startUtf16: number, endUtf16: number) => ({ id, startUtf16, endUtf16 });

describe("cutting a text into runs", () => {
  it.each<[string, string, ReturnType<typeof r>[], string[]]>([
    ["no marks", "abc", [], ["abc"]],
    ["sorted by start", "Jan and Piet", [r("b", 8, 12), r("a", 0, 3)], ["[Jan]", " and ", "[Piet]"]],
    ["a mark starting inside the previous one is skipped", "abcdef", [r("a", 0, 4), r("b", 2, 6)], ["[abcd]", "ef"]],
    ["equal starts keep list order", "abcdef", [r("long", 0, 5), r("short", 0, 2)], ["[abcde]", "f"]],
    ["a mark past the end is skipped", "abc", [r("a", 1, 9)], ["abc"]],
    ["a mark ending the text leaves no empty run", "ab cd", [r("a", 3, 5)], ["ab ", "[cd]"]],
  ])("%s", (_n, text, marks, drawn) => {
    const out = segmentText(text, marks).map((s) => (s.kind === "mark" ? `[${s.text}]` : s.text));
    expect(out).toEqual(drawn);
  });

  it("counts UTF-16 units: an emoji before a span takes two", () => {
    const text = "😀 Jan";
    const [plain, chip] = spanSegments(text, [span({ startUtf16: 3, endUtf16: 6 })]);
    expect(plain.text).toBe("😀 ");
    expect(chip.text).toBe("Jan");
  });

  it("an inactive span hides an active one inside it; the preview, given only active ones, draws it", () => {
    const text = "Dr Jan Peeters";
    const outer = span({ id: "outer", startUtf16: 0, endUtf16: 14, active: false });
    const inner = span({ id: "inner", startUtf16: 3, endUtf16: 6, active: true });
    const marks = (spans: typeof outer[]) =>
      spanSegments(text, spans).flatMap((s) => (s.kind === "mark" ? [s.mark.id] : []));
    expect(marks([outer, inner])).toEqual(["outer"]);
    expect(marks([outer, inner].filter((s) => s.active))).toEqual(["inner"]);
  });
});

describe("chunks", () => {
  const lines = Array.from({ length: 400 }, (_, i) => `Line ${i} mentions Jan Peeters and jan@example.be`).join("\n");
  const spansOf = (text: string) => {
    const out = [];
    for (let at = text.indexOf("Jan"); at >= 0; at = text.indexOf("Jan", at + 1)) {
      out.push(span({ id: `s${at}`, startUtf16: at, endUtf16: at + 11 }));
    }
    return out;
  };

  it("cover the text exactly, end after line feeds and keep marks whole", () => {
    const cuts = chunkCuts(lines, 500);
    expect(cuts.length).toBeGreaterThan(10);
    for (const cut of cuts) expect(lines[cut - 1]).toBe("\n");
    const chunks = chunkSegments(spanSegments(lines, spansOf(lines)), cuts);
    expect(chunks.map((c) => c.segments.map((s) => s.text).join("")).join("")).toBe(lines);
    for (const chunk of chunks) expect(lines.slice(0, chunk.start).length).toBe(chunk.start);
    expect(chunks.flatMap((c) => c.segments).filter((s) => s.kind === "mark")).toHaveLength(400);
  });

  it("a mark over a cut joins the two chunks instead of being split", () => {
    const text = "aaaa\nbbbb\ncccc";
    const cuts = chunkCuts(text, 5);
    expect(cuts).toEqual([5, 10]);
    const chunks = chunkSegments(spanSegments(text, [span({ startUtf16: 3, endUtf16: 7 })]), cuts);
    expect(chunks.map((c) => c.start)).toEqual([0, 10]);
    expect(chunks[0].segments.map((s) => s.text)).toEqual(["aaa", "a\nbb", "bb\n"]);
  });

  it("switching one finding off changes only the chunk that holds it", () => {
    const spans = spansOf(lines);
    const cuts = chunkCuts(lines, 500);
    const before = chunkSegments(spanSegments(lines, spans), cuts);
    const toggled = spans.map((s, i) => (i === 200 ? { ...s, active: false } : { ...s }));
    const after = chunkSegments(spanSegments(lines, toggled), cuts);
    expect(after.map((c) => c.start)).toEqual(before.map((c) => c.start));
    const changed = before.filter((c, i) => !sameChunk(c, after[i], sameSpanDrawing));
    expect(changed).toHaveLength(1);
    expect(changed[0].start).toBeLessThanOrEqual(spans[200].startUtf16);
  });

  it("a text without line feeds stays one chunk", () => {
    expect(chunkCuts("x".repeat(10_000), 100)).toEqual([]);
  });
});

describe("selections", () => {
  function holder(...blocks: string[]) {
    const root = document.createElement("div");
    for (const text of blocks) {
      const block = document.createElement("div");
      const chip = text.indexOf("Jan");
      if (chip >= 0) {
        block.append(text.slice(0, chip));
        const s = document.createElement("span");
        s.textContent = "Jan";
        block.append(s, text.slice(chip + 3));
      } else block.append(text);
      root.append(block);
    }
    document.body.append(root);
    return root;
  }
  const rangeOf = (from: [Node, number], to: [Node, number]) => {
    const range = document.createRange();
    range.setStart(...from);
    range.setEnd(...to);
    return range;
  };

  it("measures offsets in UTF-16 units of the text before it, emoji included", () => {
    const root = holder("😀 Hello Pieter\n");
    const text = root.firstChild!.firstChild!;
    expect(selectionInside(root, rangeOf([text, 9], [text, 15]))).toEqual({
      startUtf16: 9,
      endUtf16: 15,
      surface: "Pieter",
    });
  });

  it("adds nothing for the boundary between two chunks or for a chip in between", () => {
    const root = holder("one line\n", "two Jan three\n");
    const first = root.firstChild!.firstChild!;
    const lastRun = root.lastChild!.lastChild!;
    const found = selectionInside(root, rangeOf([first, 4], [lastRun, 6]));
    expect(found).toEqual({ startUtf16: 4, endUtf16: 9 + 13, surface: "line\ntwo Jan three" });
  });

  it("counts from a chunk's own start, so chunks not drawn yet do not shorten the offsets", () => {
    const root = document.createElement("div");
    const undrawn = document.createElement("div");
    undrawn.setAttribute("data-chunk-start", "0");
    const drawn = document.createElement("div");
    drawn.setAttribute("data-chunk-start", "5000");
    drawn.append("See Pieter\n");
    root.append(undrawn, drawn);
    document.body.append(root);
    const text = drawn.firstChild!;
    expect(selectionInside(root, rangeOf([text, 4], [text, 10]))).toEqual({
      startUtf16: 5004,
      endUtf16: 5010,
      surface: "Pieter",
    });
  });

  it.each<[string, number, number]>([
    ["a single letter", 0, 1],
    ["blanks only", 3, 6],
  ])("%s gives no pending selection", (_n, from, to) => {
    const root = holder("a     b");
    const text = root.firstChild!.firstChild!;
    expect(selectionInside(root, rangeOf([text, from], [text, to]))).toBeNull();
  });

  it("a selection reaching outside the text gives none", () => {
    const root = holder("inside text");
    const outside = document.createElement("p");
    outside.textContent = "outside";
    document.body.append(outside);
    expect(selectionInside(root, rangeOf([root.firstChild!.firstChild!, 0], [outside.firstChild!, 3]))).toBeNull();
  });
});

describe("drawing", () => {
  it.each<[string, number, number]>([
    ["[PERSON_1]", 10, 5],
    ["x".repeat(40), 18, 8],
    ["abc", 6, 4],
  ])("the bar for %s is %i characters wide with %i blocks", (replacement, width, blocks) => {
    expect(redactionBar(replacement)).toEqual({ width, blocks });
  });

  it.each<[string, string, string]>([
    ["GUARDIAN_NAME", "indirect", "rose"],
    ["NISS", "direct", "violet"],
    ["URL_TOKEN", "direct", "fuchsia"],
    ["PHONE", "direct", "sky"],
    ["OTHER_PII", "direct", "rose"],
    ["DATE", "indirect", "amber"],
  ])("%s (%s) is %s", (kind, risk, colour) => {
    expect(chipColour(kind, risk)).toBe(colour);
  });
});
