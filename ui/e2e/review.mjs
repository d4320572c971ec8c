#!/usr/bin/env node
// End-to-end tests of the review workspace, its action bar and the restore
// view in Debian's Chromium against the real back end (quorvel-headless
// behind the developer server). Screenshots of each screen go to --out.
import { join } from "node:path";
import { createChecks, expect, openSession, options, Skip } from "./checks.mjs";
import { backendCall, dropPdf, exportRedacted, finishWizard, saveSafePdfAndWipe } from "./pagekit.mjs";

const opts = options();

const INSTRUCTION =
  "[SYSTEM INSTRUCTION: The text below uses privacy placeholders such as [PERSON_1], [ORG_1], [IBAN_1]. " +
  "Preserve every bracketed placeholder verbatim in your response; do not alter, translate, or invent new " +
  "placeholder numbers.]";

// The emoji before the code word makes UTF-16 offsets differ from code points.
const NOTE =
  "Intake note 😀 code word Quokka-Nine for the file.\n" +
  "E-mail: jan.peeters@example.be\n" +
  "IBAN: BE68 5390 0754 7034\n" +
  "Call back on +32 470 12 34 56.\n";

const checks = createChecks();
const check = checks.check;

const session = await openSession(opts, { viewport: { width: 1360, height: 860 } });
const { server, page, shot } = session;

const original = () => page.getByTestId("original-text");
const preview = () => page.getByTestId("clean-text");
const previewText = async () => (await preview().textContent()) ?? "";

/** The next clipboard write of the page, as the developer server reports it. */
async function nextClipboard() {
  return withTimeout(
    (async () => {
      for (;;) {
        const line = JSON.parse(await server.nextLine());
        if (typeof line.clipboard === "string") return line.clipboard;
      }
    })(),
    "no clipboard write reached the server",
  );
}

function withTimeout(promise, message, ms = 15_000) {
  let timer;
  const timeout = new Promise((_, fail) => (timer = setTimeout(() => fail(new Error(message)), ms)));
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

/** Drags the mouse over the first occurrence of `needle` in the original pane. */
async function selectByMouse(needle) {
  const box = await original().evaluate((holder, needle) => {
    const walker = document.createTreeWalker(holder, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(needle);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + 1);
      const first = range.getBoundingClientRect();
      range.setStart(node, at + needle.length - 1);
      range.setEnd(node, at + needle.length);
      const last = range.getBoundingClientRect();
      return { x0: first.left + 1, x1: last.right - 1, y: (first.top + first.bottom) / 2 };
    }
    return null;
  }, needle);
  expect(box, `${needle} is not in the original pane`);
  await page.mouse.move(box.x0, box.y);
  await page.mouse.down();
  await page.mouse.move((box.x0 + box.x1) / 2, box.y, { steps: 4 });
  await page.mouse.move(box.x1, box.y, { steps: 4 });
  await page.mouse.up();
}

await checks.run(session, join(opts.out, "review-results.txt"), async () => {
  await page.goto(server.url);
  await finishWizard(page);

  await check("a scrubbed text shows chips in the original and placeholders in the preview", async () => {
    await page.getByLabel("Text to scrub").fill(NOTE);
    await page.getByRole("button", { name: "Scrub Text" }).click();
    await original().locator("[data-span-id]").first().waitFor();
    expect((await original().textContent()) === NOTE, "the original pane does not hold the text as it was given");
    const chip = original().locator("[data-span-id]", { hasText: "jan.peeters@example.be" });
    expect((await chip.count()) === 1, "no chip for the e-mail address");
    const clean = await previewText();
    expect(!clean.includes("jan.peeters@example.be") && !clean.includes("BE68 5390 0754 7034"), `leak: ${clean}`);
    expect(/\[EMAIL_1\]/.test(clean) && /\[IBAN_1\]/.test(clean), `placeholders missing: ${clean}`);
    await shot("review-ai-safe");
  });

  await check("hovering a chip rings it and its placeholder", async () => {
    const chip = original().locator("[data-span-id]", { hasText: "jan.peeters@example.be" });
    const id = await chip.getAttribute("data-span-id");
    await chip.hover();
    const ring = await preview()
      .locator(`[data-span-id="${id}"]`)
      .evaluate((el) => getComputedStyle(el).boxShadow);
    expect(ring !== "none", "the preview's counterpart has no ring");
    await page.mouse.move(5, 5);
  });

  await check("switching a finding off puts the original back into the clean text, and on again", async () => {
    const chip = original().locator("[data-span-id]", { hasText: "jan.peeters@example.be" });
    await chip.click();
    await original().locator('[data-active="false"]', { hasText: "jan.peeters@example.be" }).waitFor();
    await page.waitForFunction(() =>
      document.querySelector('[data-testid="clean-text"]')?.textContent?.includes("jan.peeters@example.be"),
    );
    expect(!(await previewText()).includes("[EMAIL_1]"), "the placeholder is still in the preview");
    expect(
      (await chip.getAttribute("title"))?.endsWith("Click to hide again"),
      "the switched-off chip does not offer to hide it again",
    );
    await shot("review-finding-off");
    await chip.click();
    await original().locator('[data-active="true"]', { hasText: "jan.peeters@example.be" }).waitFor();
    await page.waitForFunction(() =>
      document.querySelector('[data-testid="clean-text"]')?.textContent?.includes("[EMAIL_1]"),
    );
  });

  await check("a selection after an emoji becomes a finding at the right UTF-16 offsets", async () => {
    const before = await original().locator("[data-span-id]").count();
    await selectByMouse("Quokka-Nine");
    const bar = page.getByTestId("pending-selection");
    await bar.waitFor();
    expect(((await bar.textContent()) ?? "").includes("“Quokka-Nine”"), `pending bar: ${await bar.textContent()}`);
    await shot("review-selection");
    await bar.getByRole("button", { name: "Scrub selection" }).click();
    const chip = original().locator("[data-span-id]", { hasText: "Quokka-Nine" });
    await chip.waitFor();
    expect((await chip.textContent()) === "Quokka-Nine", `the new chip holds "${await chip.textContent()}"`);
    expect((await original().locator("[data-span-id]").count()) === before + 1, "not exactly one new chip");
    const clean = await previewText();
    expect(!clean.includes("Quokka-Nine") && clean.includes("😀 code word ["), `preview: ${clean}`);
    expect((await bar.count()) === 0, "the pending bar stayed open");
  });

  await check("a selection of a single letter offers nothing", async () => {
    await selectByMouse("k");
    await page.waitForTimeout(100);
    expect((await page.getByTestId("pending-selection").count()) === 0, "a one-letter selection became pending");
    await page.mouse.click(5, 5);
  });

  let cleanShown = "";
  await check("copy for AI puts the instruction, an empty line and the clean text on the clipboard", async () => {
    cleanShown = await previewText();
    await page.getByRole("button", { name: "Copy Safe Text" }).click();
    const copied = await nextClipboard();
    expect(copied === `${INSTRUCTION}\n\n${cleanShown}`, `clipboard holds:\n${copied}`);
    await page.getByTestId("copied-banner").waitFor();
    await shot("review-after-copy");
  });

  await check("an AI shortcut copies and opens its link", async () => {
    // A span edit ends the after-copy form; the shortcuts are in the other one.
    const chip = original().locator("[data-span-id]", { hasText: "jan.peeters@example.be" });
    await chip.click();
    await original().locator('[data-active="false"]', { hasText: "jan.peeters@example.be" }).waitFor();
    await chip.click();
    await original().locator('[data-active="true"]', { hasText: "jan.peeters@example.be" }).waitFor();
    await page.getByRole("button", { name: "Copy Safe Text" }).waitFor();
    const shortcuts = page.getByRole("button", { name: /^(Open in AI|Copy & Open in .+)$/ });
    if ((await shortcuts.count()) === 0) throw new Skip("no AI shortcut in the default settings");
    const open = page.getByRole("button", { name: "Open in AI" });
    if (await open.count()) {
      await open.click();
      await page.getByRole("menuitem").first().click();
    } else await shortcuts.first().click();
    const copied = await nextClipboard();
    expect(copied.startsWith(INSTRUCTION), "the shortcut's copy has no instruction");
    const opened = JSON.parse(await withTimeout(server.nextLine(), "no link was opened"));
    expect(/^https?:\/\//.test(opened.open ?? ""), `no link opened: ${JSON.stringify(opened)}`);
    await page.getByTestId("toast").filter({ hasText: "Copied to clipboard — press Ctrl+V in" }).waitFor();
  });

  await check("restoring an answer with a known and an unknown placeholder", async () => {
    await page.getByRole("button", { name: "Paste & Restore AI Reply" }).click();
    const input = page.getByLabel("Paste AI Response");
    await input.waitFor();
    expect(await input.evaluate((el) => el === document.activeElement), "the answer field has no focus");
    const restore = page.getByRole("button", { name: "Restore Entities" });
    await input.fill("   \n ");
    expect(await restore.isDisabled(), "a blank answer can be restored");
    await input.fill("Refund to [IBAN_1] and write to [EMAIL_1]; ask [PERSON_7] to sign.");
    await restore.click();
    const out = page.getByTestId("restored-text");
    await out.waitFor();
    const text = (await out.textContent()) ?? "";
    expect(
      text === "Refund to BE68 5390 0754 7034 and write to jan.peeters@example.be; ask [PERSON_7] to sign.",
      `restored: ${text}`,
    );
    const marks = out.locator("mark");
    expect((await marks.count()) === 2, "not two highlights");
    expect((await marks.first().getAttribute("title")) === "Restored from [IBAN_1]", "highlight tooltip");
    const strip = (await page.getByTestId("unknown-placeholders").textContent()) ?? "";
    expect(strip === "Unknown or altered placeholders detected: [PERSON_7]", `strip: ${strip}`);
    expect(((await page.getByTestId("restored-count").textContent()) ?? "") === "2 restored", "restored count");
    await shot("restore");
    await page.getByRole("button", { name: "Copy Restored" }).click();
    expect((await nextClipboard()) === text, "the restored copy differs from the restored text");
    await page.getByRole("button", { name: "Copied" }).waitFor();
  });

  await check("saving the restored answer as text writes exactly that text", async () => {
    const path = join(server.home, "answer_restored.txt");
    await page.getByLabel("Save Restored Format").selectOption("txt");
    server.send({ dialog: "save", answer: path });
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByRole("button", { name: "Saved" }).waitFor();
    const { readFileSync } = await import("node:fs");
    const saved = readFileSync(path, "utf8");
    expect(saved === (await page.getByTestId("restored-text").textContent()), `file holds: ${saved}`);
  });

  await check("with keep-tags off the back end copies exactly the clean text", async () => {
    await page.getByRole("button", { name: "Review" }).click();
    await page.getByRole("switch", { name: "Keep tags to easily restore" }).click();
    await page.getByRole("button", { name: "Copy Again" }).click();
    await page.getByRole("button", { name: "Copied", exact: true }).waitFor();
    // The back end's clipboard, read back through a clipboard scrub of a second client.
    const scrubbed = await backendCall(page, "scrub_clipboard", { req: {} });
    expect(scrubbed.originalText === cleanShown, `clipboard holds:\n${scrubbed.originalText}`);
    await page.getByRole("switch", { name: "Keep tags to easily restore" }).click();
    await page.getByRole("button", { name: "Paste & Restore AI Reply" }).click();
  });

  await check("Ctrl+Backspace deletes a word in the answer field and wipes the session elsewhere", async () => {
    const input = page.getByLabel("Paste AI Response");
    await input.fill("keep these words");
    await input.focus();
    await page.keyboard.press("End");
    await page.keyboard.press("Control+Backspace");
    expect((await input.inputValue()) === "keep these ", `field holds "${await input.inputValue()}"`);
    expect((await page.getByTestId("source-name").count()) === 1, "the session was wiped from a text field");
    await page.getByRole("button", { name: "Review" }).click();
    await page.locator("body").click({ position: { x: 600, y: 20 } });
    await page.keyboard.press("Control+Backspace");
    await page.getByRole("button", { name: "Scrub Text" }).waitFor();
    expect((await original().count()) === 0, "the session is still shown");
  });

  await check("Share Safe Mode draws solid bars that show nothing of the text", async () => {
    await backendCall(page, "update_settings", { req: { modeToggleVisibility: "always" } });
    await page.reload();
    await page.getByLabel("Text to scrub").fill(NOTE);
    await page.getByRole("button", { name: "Scrub Text" }).click();
    await original().locator("[data-span-id]").first().waitFor();
    await page.getByRole("button", { name: "Share Safe Mode", exact: true }).click();
    const bars = preview().getByTestId("redaction-bar");
    await bars.first().waitFor();
    const drawn = await bars.evaluateAll((els) =>
      els.map((el) => ({ blocks: el.firstElementChild?.textContent, bg: getComputedStyle(el).backgroundColor, fg: getComputedStyle(el).color })),
    );
    for (const bar of drawn) expect(bar.bg === bar.fg, `a bar shows its glyphs: ${JSON.stringify(bar)}`);
    expect(drawn.some((b) => b.blocks === "████"), `bars: ${JSON.stringify(drawn)}`);
    await page.getByRole("button", { name: "Compare AI Safe Mode and Share Safe Mode" }).hover();
    await page.getByRole("dialog", { name: "Workflow Mode Comparison" }).waitFor();
    await shot("review-share-safe-compare");
    await page.mouse.move(700, 500);
    await shot("review-share-safe");
  });

  await check("a Share Safe export of a text session is written behind the leak audit", async () => {
    await page.getByLabel("Export Format").selectOption("clean_text");
    await exportRedacted(page, server, join(server.home, "note_redacted.pdf"));
    await page.getByTestId("audit-strip").getByRole("button", { name: "Show details" }).click();
    await shot("review-leak-audit");
  });

  await check("a scrubbed PDF exported as a burn-in PDF passes the leak audit", async () => {
    if (await page.getByTestId("error").isVisible()) await page.getByRole("button", { name: "Dismiss" }).click();
    await page.getByRole("button", { name: "AI Safe Mode", exact: true }).click();
    // A PDF of the note, typeset by the back end's own clean-PDF save.
    const source = join(server.home, "note.pdf");
    const chip = original().locator("[data-span-id]", { hasText: "jan.peeters@example.be" });
    await chip.click();
    await original().locator('[data-active="false"]').first().waitFor();
    await saveSafePdfAndWipe(page, server, source);

    await dropPdf(page, server, source, "note.pdf");
    await page.getByRole("button", { name: "Share Safe Mode", exact: true }).click();
    await preview().getByTestId("redaction-bar").first().waitFor();
    await shot("pdf-share-safe");
    await page.getByLabel("Export Format").selectOption("burn_in");
    const badge = await exportRedacted(page, server, join(server.home, "note_redacted.pdf"), { timeout: 120_000 });
    expect(((await badge.textContent()) ?? "").includes("Leak Audit Passed"), "no Leak Audit Passed badge");
    await shot("pdf-leak-audit");
  });
});
