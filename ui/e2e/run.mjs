#!/usr/bin/env node
// End-to-end tests of the page in Debian's Chromium against the real back end
// (quorvel-headless behind the developer server). Screenshots go to --out.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { createChecks, expect, openSession, options, Skip } from "./checks.mjs";
import { WATCH_START } from "./harness.mjs";

const opts = options();

const LETTER =
  "Patient: Jan Peeters\n" +
  "E-mail: jan.peeters@example.be\n" +
  "IBAN: BE68 5390 0754 7034\n" +
  "Seen in Leuven on 12/03/2024.\n";

const checks = createChecks();
const check = checks.check;

const session = await openSession(opts, { viewport: { width: 1220, height: 780 }, initScript: WATCH_START });
const { server, page, pageErrors: policyViolations } = session;
const failedRequests = [];
page.on("requestfailed", (r) => failedRequests.push(`${r.url()}: ${r.failure()?.errorText}`));
page.on("response", (r) => {
  if (r.status() >= 400) failedRequests.push(`${r.url()}: HTTP ${r.status()}`);
});

try {
  await check("the page starts with the start screen, then the first-run wizard, then the main view", async () => {
    await page.goto(server.url);
    await page.getByTestId("wizard").waitFor();
    const seen = await page.evaluate(() => window.__quorvelSeen);
    expect(seen.starting, "the start screen was never shown");
    await page.screenshot({ animations: "disabled", path: join(opts.out, "wizard.png") });
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("button", { name: "Finish setup" }).click();
    await page.getByTestId("main-layout").waitFor();
    await page.getByRole("button", { name: "Scrub Text" }).waitFor();
    await page.screenshot({ animations: "disabled", path: join(opts.out, "main-empty.png") });
  });

  await check("a pasted text is scrubbed by the back end and the ready toast shows the counts", async () => {
    await page.getByLabel("Text to scrub").fill(LETTER);
    await page.getByRole("button", { name: "Scrub Text" }).click();
    const toast = (await page.getByTestId("toast").textContent()) ?? "";
    const m = /^Ready to review: (\d+) items hidden \((\d+) Direct IDs, (\d+) Indirect Clues\)OK$/.exec(toast);
    expect(m, `unexpected toast: ${toast}`);
    const [total, direct, indirect] = m.slice(1).map(Number);
    expect(total === direct + indirect, `total ${total} is not ${direct} + ${indirect}`);
    expect(direct >= 2, `only ${direct} direct identifiers found`);
    const clean = (await page.getByTestId("clean-text").textContent()) ?? "";
    for (const secret of ["jan.peeters@example.be", "BE68 5390 0754 7034"]) {
      expect(!clean.includes(secret), `the clean text still holds ${secret}`);
    }
    expect(/\[[A-Z_]+_1\]/.test(clean), `no numbered placeholder in: ${clean}`);
    expect((await page.getByTestId("source-name").textContent()) === "Pasted Text", "session not named Pasted Text");
    await page.screenshot({ animations: "disabled", path: join(opts.out, "main-review.png") });
  });

  await check("a dropped unsupported file shows the drop message and scrubs nothing", async () => {
    const before = await page.getByTestId("original-text").textContent();
    server.send({ drop: [join(server.home, "table.csv")] });
    const error = page.getByTestId("error");
    await error.waitFor();
    const text = (await error.textContent()) ?? "";
    expect(
      text.includes("Please drop a supported file (.pdf, .docx, .png, .jpg, .tiff, .md, .txt)."),
      `unexpected error strip: ${text}`,
    );
    expect((await page.getByTestId("original-text").textContent()) === before, "the session changed");
    await page.screenshot({ animations: "disabled", path: join(opts.out, "drop-unsupported.png") });
    await page.getByRole("button", { name: "Dismiss" }).click();
  });

  await check("wiping the session goes back to the empty view", async () => {
    await page.getByRole("button", { name: "Wipe Session" }).click();
    await page.getByRole("button", { name: "Scrub Text" }).waitFor();
  });

  await check("a dropped text file is approved by the back end and scrubbed under its name", async () => {
    const path = join(server.home, "Letter to Jan.txt");
    writeFileSync(path, LETTER);
    server.send({ drop: [join(server.home, "table.csv"), path] });
    const named = page.getByTestId("source-name").filter({ hasText: "Letter to Jan.txt" });
    const error = page.getByTestId("error");
    await named.or(error).waitFor();
    if (await error.isVisible()) {
      const text = (await error.textContent()) ?? "";
      // A back end built without the document readers says so; nothing to check here then.
      if (text.includes("not available in this build")) {
        await page.getByRole("button", { name: "Dismiss" }).click();
        throw new Skip(text.replace(/Dismiss$/, ""));
      }
      throw new Error(`the dropped file was not scrubbed: ${text}`);
    }
    const clean = (await page.getByTestId("clean-text").textContent()) ?? "";
    expect(!clean.includes("jan.peeters@example.be"), "the dropped file's e-mail address is still there");
  });

  await check("the back end's wipe (tray) clears the page through its event", async () => {
    server.send({ tray: "clear" });
    await page.getByRole("button", { name: "Scrub Text" }).waitFor();
    expect((await page.getByTestId("original-text").count()) === 0, "the session is still shown");
  });

  await check("the global shortcut scrubs the clipboard and names the session Clipboard Text", async () => {
    server.send({ clipboard: "Call me on +32 470 12 34 56 or mail an.de.smet@example.org" });
    server.send({ hotkey: true });
    await page.getByTestId("source-name").filter({ hasText: "Clipboard Text" }).waitFor();
    const toast = (await page.getByTestId("toast").textContent()) ?? "";
    expect(toast.startsWith("Ready to review: "), `unexpected toast: ${toast}`);
    const clean = (await page.getByTestId("clean-text").textContent()) ?? "";
    expect(!clean.includes("an.de.smet@example.org"), "the clipboard's e-mail address is still there");
    await page.getByRole("button", { name: "Wipe Session" }).click();
    await page.getByRole("button", { name: "Scrub Text" }).waitFor();
  });

  await check("the fonts load as files", async () => {
    const families = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family);
    });
    for (const family of ["Inter", "Source Serif 4", "IBM Plex Mono"]) {
      expect(families.some((f) => f.includes(family)), `${family} did not load (loaded: ${families.join(", ")})`);
    }
  });

  await check("the language switch relabels the page once saved", async () => {
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByLabel("Interface Language").selectOption("de");
    await page.getByRole("heading", { name: "Quorvel-Einstellungen" }).waitFor();
    expect(await page.getByRole("button", { name: "Scrub Text" }).isVisible(), "the window relabelled before saving");
    await page.getByRole("button", { name: "Einstellungen speichern" }).click();
    await page.getByRole("button", { name: "Text bereinigen" }).waitFor();
    await page.getByRole("button", { name: "Einstellungen" }).waitFor();
    await page.screenshot({ animations: "disabled", path: join(opts.out, "main-de.png") });
    await page.reload();
    await page.getByRole("button", { name: "Text bereinigen" }).waitFor();
  });

  await check("nothing broke the content-security policy and every request succeeded", async () => {
    expect(policyViolations.length === 0, policyViolations.join("\n"));
    expect(failedRequests.length === 0, failedRequests.join("\n"));
  });
} finally {
  await checks.close(session);
}

checks.finish(join(opts.out, "results.txt"));
