#!/usr/bin/env node
// End-to-end layout checks of the review workspace in Debian's Chromium
// against the real back end: at the desktop window's minimum size and two
// larger ones, in the four interface languages, after a scrub (also with a
// strip above the workspace), after a copy and in Share Safe Mode (with its
// note that a text session has no burn-in). Each
// case takes a screenshot (layout-<lang>-<state>-<w>x<h>.png in --out) and
// measures what a user needs: both review panes keep at least 40 % of the
// window's height, no two controls of the action bar overlap, no label of the
// bar runs over two lines, a shortened label carries its full text as its
// tooltip, the next-step banner is shown whole, and the note under the
// original text shows whole lines only (two at most, its text as tooltip).
import { join } from "node:path";
import { createChecks, expect, openSession, options } from "./checks.mjs";
import { backendCall, finishWizard } from "./pagekit.mjs";

const opts = options();
const checks = createChecks();
const check = checks.check;

const SIZES = [
  [940, 620],
  [1220, 780],
  [1600, 1000],
];

// The labels each case needs, in the page's own words.
const LANGUAGES = {
  en: { scrub: "Scrub Text", copy: "Copy Safe Text", settled: "Copied! Paste into your AI" },
  de: { scrub: "Text bereinigen", copy: "Sicheren Text kopieren", settled: "Kopiert! Fügen Sie ihn" },
  fr: { scrub: "Anonymiser le texte", copy: "Copier le texte sûr", settled: "Copié !" },
  nl: { scrub: "Tekst anonimiseren", copy: "Veilige tekst kopiëren", settled: "Gekopieerd!" },
};

const LETTER = [
  "Intake note for the refund request",
  "Client: Jan Peeters",
  "E-mail: jan.peeters@example.be",
  "IBAN: BE68 5390 0754 7034",
  "Call back on +32 470 12 34 56.",
  "",
  "Mr Peeters asked for the refund of the March invoice. The file was checked",
  "by the front desk and passed on to accounting, who confirmed the amount.",
  "Please draft a short answer that explains the next steps and the timing.",
].join("\n");

const MIN_PANE_SHARE = 0.4;

const STATES = {
  scrub: "after a scrub",
  strip: "after a scrub, under a strip",
  copy: "after a copy",
  share: "in Share Safe Mode",
};

/** Boxes and line counts of what the action bar shows, measured in the page. */
function measureBar() {
  const bar = document.querySelector('[data-testid="action-bar"]');
  if (!bar) return null;
  const box = (el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  // Lines of text an element shows: the distinct line boxes of its text.
  const lines = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const tops = [];
    for (const r of range.getClientRects()) {
      if (r.width < 1 || r.height < 1) continue;
      if (!tops.some((t) => Math.abs(t - r.top) < r.height / 2)) tops.push(r.top);
    }
    return tops.length;
  };
  const visible = (el) => {
    const s = getComputedStyle(el);
    const r = el.getBoundingClientRect();
    return s.visibility !== "hidden" && s.display !== "none" && r.width > 0 && r.height > 0;
  };
  const controls = [
    ...bar.querySelectorAll("button, select, a, [data-testid='copied-banner'], [data-testid='burn-in-note'], [data-bar-label]"),
  ]
    .filter(visible)
    .map((el) => ({
      what: `${el.tagName.toLowerCase()} "${(el.getAttribute("aria-label") || el.textContent || "").trim().slice(0, 48)}"`,
      box: box(el),
      control: !el.hasAttribute("data-bar-label"),
      inside: [],
    }));
  // A label sits inside its control's row, never on top of another control.
  const labels = [...bar.querySelectorAll("button, a, [data-bar-label], [data-testid='burn-in-note']")].filter(visible).map((el) => ({
    what: (el.textContent || "").trim().slice(0, 48),
    lines: lines(el),
    cut: el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1,
    full: el.getAttribute("data-full-text") ?? el.textContent ?? "",
    title: el.closest("[title]")?.getAttribute("title") ?? "",
  }));
  const banner = bar.querySelector('[data-testid="copied-banner"]');
  return {
    bar: box(bar),
    controls,
    labels,
    banner: banner
      ? {
          text: banner.textContent ?? "",
          cut: banner.scrollWidth > banner.clientWidth + 1 || banner.scrollHeight > banner.clientHeight + 1,
          lines: lines(banner),
        }
      : null,
  };
}

/**
 * The Original pane's footer note: its lines, the box that clips them, and
 * the pane around it. A line is cut when it is only partly inside the clip.
 */
function measureFooter() {
  const note = document.querySelector('[data-testid="original-footer"]');
  const pane = document.querySelector('[data-tour="original-pane"]');
  if (!note || !pane) return null;
  const clip = note.getBoundingClientRect();
  const range = document.createRange();
  range.selectNodeContents(note);
  const lines = [];
  for (const r of range.getClientRects()) {
    if (r.width < 1 || r.height < 1) continue;
    const line = lines.find((l) => Math.abs(l.top - r.top) < r.height / 2);
    if (line) line.bottom = Math.max(line.bottom, r.bottom);
    else lines.push({ top: r.top, bottom: r.bottom });
  }
  return {
    text: note.textContent ?? "",
    title: note.getAttribute("title") ?? "",
    cut: note.scrollHeight > note.clientHeight + 1,
    clip: { top: clip.top, bottom: clip.bottom },
    paneBottom: pane.getBoundingClientRect().bottom,
    lines,
  };
}

function measurePanes() {
  const pane = (sel) => {
    const r = document.querySelector(sel)?.getBoundingClientRect();
    return r ? { top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height, width: r.width } : null;
  };
  return {
    original: pane('[data-tour="original-pane"]'),
    preview: pane('[data-testid="preview-pane"]'),
    bar: pane('[data-testid="action-bar"]'),
    height: window.innerHeight,
    width: window.innerWidth,
  };
}

const overlap = (a, b) =>
  Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
const within = (inner, outer) =>
  inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;

function assertFooter(footer) {
  expect(footer, "no footer note under the original text");
  const shown = footer.lines.filter((l) => l.bottom > footer.clip.top + 0.5 && l.top < footer.clip.bottom - 0.5);
  for (const l of shown) {
    expect(l.top >= footer.clip.top - 0.5 && l.bottom <= footer.clip.bottom + 0.5, `the footer note shows a line cut in half: ${footer.text}`);
  }
  expect(shown.length <= 2, `the footer note shows ${shown.length} lines`);
  expect(footer.clip.bottom <= footer.paneBottom + 0.5, "the footer note runs out of the original pane");
  if (footer.cut) expect(footer.title === footer.text.trim(), "the footer note is shortened without its full text as tooltip");
}

function assertLayout(panes, bar, state) {
  const need = panes.height * MIN_PANE_SHARE;
  for (const name of ["original", "preview"]) {
    const p = panes[name];
    expect(p, `no ${name} pane`);
    expect(p.height >= need, `the ${name} pane is ${Math.round(p.height)} px high, under ${Math.round(need)} px`);
    expect(p.top >= 0 && p.bottom <= panes.bar.top + 0.5, `the ${name} pane runs under the action bar or off the window`);
  }
  expect(!overlap(panes.original, panes.preview), "the two panes overlap");
  expect(bar, "no action bar");
  expect(bar.bar.bottom <= panes.height + 0.5, `the action bar ends at ${bar.bar.bottom}, below the window`);
  const controls = bar.controls.filter((c) => c.control);
  for (const c of controls) expect(within(c.box, bar.bar), `${c.what} sticks out of the action bar`);
  for (let i = 0; i < controls.length; i++) {
    for (let j = i + 1; j < controls.length; j++) {
      const [a, b] = [controls[i], controls[j]];
      if (within(a.box, b.box) || within(b.box, a.box)) continue; // a banner's own text, a menu inside its holder
      expect(!overlap(a.box, b.box), `${a.what} overlaps ${b.what}`);
    }
  }
  for (const l of bar.labels) {
    expect(l.lines <= 2, `"${l.what}" wraps into ${l.lines} lines`);
    if (l.cut) expect(l.title === l.full.trim(), `"${l.what}" is shortened without its full text as tooltip`);
  }
  if (state === "copy") {
    expect(bar.banner, "no next-step banner after the copy");
    expect(!bar.banner.cut, `the next-step banner is cut: ${bar.banner.text}`);
    expect(bar.banner.lines <= 2, `the next-step banner wraps into ${bar.banner.lines} lines`);
  }
}

const session = await openSession(opts, { viewport: { width: 1220, height: 780 } });
const { server, page, shot } = session;

await checks.run(session, join(opts.out, "layout-results.txt"), async () => {
  await page.goto(server.url);
  await finishWizard(page);

  for (const [lang, words] of Object.entries(LANGUAGES)) {
    // The mode switch shows for text too, so the Share Safe bar is measured as well.
    await backendCall(page, "update_settings", { req: { language: lang, modeToggleVisibility: "always" } });
    await page.setViewportSize({ width: 1220, height: 780 });
    await page.reload();
    await page.getByTestId("main-layout").waitFor();
    await page.getByLabel("Text to scrub").fill(LETTER);
    await page.getByRole("button", { name: words.scrub, exact: true }).click();
    await page.getByTestId("clean-text").waitFor();
    // The ready toast leaves by itself; the measures are of the settled screen.
    const toast = page.getByTestId("toast");
    if (await toast.isVisible()) await toast.getByRole("button", { name: "OK" }).click();

    for (const state of Object.keys(STATES)) {
      // A strip over the workspace (the ready toast, an error) costs the
      // panes a line; the drop message is one that stays until dismissed.
      if (state === "strip") {
        server.send({ drop: [join(server.home, "table.csv")] });
        await page.getByTestId("error").waitFor();
      }
      if (state === "copy") await page.getByTestId("error").getByRole("button").click();
      if (state === "share") {
        await page.getByRole("button", { name: "Share Safe Mode", exact: true }).click();
        await page.getByTestId("burn-in-note").waitFor();
      }
      if (state === "copy") {
        await page.getByRole("button", { name: words.copy, exact: true }).click();
        await page.getByTestId("copied-banner").filter({ hasText: words.settled }).waitFor();
        await server.nextLine(); // the clipboard write
      }
      for (const [width, height] of SIZES) {
        await check(`${lang} ${STATES[state]} at ${width}×${height}: readable panes, a bar without overlaps`, async () => {
          await page.setViewportSize({ width, height });
          await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
          await shot(`layout-${lang}-${state}-${width}x${height}`);
          assertLayout(await page.evaluate(measurePanes), await page.evaluate(measureBar), state);
          assertFooter(await page.evaluate(measureFooter));
        });
      }
    }
  }

  await check("a long AI shortcut name is cut in its button, whole in its tooltip, at 940×620", async () => {
    const name = "Our Team's Internal Research Assistant (EU)";
    const shortcuts = [
      { id: "gemini", enabled: false, name: "Gemini", url: "https://gemini.google.com/app" },
      { id: "claude", enabled: true, name, url: "https://assistant.example.org/new" },
      { id: "chatgpt", enabled: false, name: "ChatGPT", url: "https://chatgpt.com/?temporary-chat=true" },
    ];
    await backendCall(page, "update_settings", { req: { language: "en", aiShortcuts: shortcuts } });
    await page.setViewportSize({ width: 940, height: 620 });
    await page.reload();
    await page.getByLabel("Text to scrub").fill(LETTER);
    await page.getByRole("button", { name: "Scrub Text", exact: true }).click();
    await page.getByTestId("clean-text").waitFor();
    const label = page.getByTestId("action-bar").locator("[data-bar-label]", { hasText: "Copy & Open in" });
    await label.waitFor();
    await shot("layout-en-long-shortcut-940x620");
    const bar = await page.evaluate(measureBar);
    const cut = bar.labels.some((l) => l.what.startsWith("Copy & Open in") && l.cut);
    expect(cut, "the long shortcut label is not cut at 940 px");
    assertLayout(await page.evaluate(measurePanes), bar, "scrub");
    expect((await label.getAttribute("title")) === `Copy & Open in ${name}`, "the tooltip is not the whole label");
  });
});
