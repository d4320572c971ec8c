#!/usr/bin/env node
// End-to-end tests of the page in Debian's Chromium against the real back end
// (quorvel-headless behind the developer server). Screenshots go to --out.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser, parseArgs, startServer, WATCH_START } from "./harness.mjs";

const opts = parseArgs(process.argv.slice(2));
mkdirSync(opts.out, { recursive: true });

const LETTER =
  "Patient: Jan Peeters\n" +
  "E-mail: jan.peeters@example.be\n" +
  "IBAN: BE68 5390 0754 7034\n" +
  "Seen in Leuven on 12/03/2024.\n";

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log(`ok   ${name}`);
  } catch (err) {
    results.push([name, err]);
    console.log(`FAIL ${name}\n     ${String(err?.stack ?? err).split("\n").join("\n     ")}`);
  }
}
function expect(cond, message) {
  if (!cond) throw new Error(message);
}

const server = await startServer(opts);
const browser = await launchBrowser(opts);
const context = await browser.newContext({ viewport: { width: 1220, height: 780 } });
const page = await context.newPage();
const policyViolations = [];
page.on("console", (m) => {
  if (/Content Security Policy|Refused to/i.test(m.text())) policyViolations.push(m.text());
});
page.on("pageerror", (e) => policyViolations.push(`page error: ${e.message}`));
await page.addInitScript(WATCH_START);

try {
  await check("the page starts with the start screen, then the first-run wizard, then the main view", async () => {
    await page.goto(server.url);
    await page.getByTestId("wizard").waitFor();
    const seen = await page.evaluate(() => window.__quorvelSeen);
    expect(seen.starting, "the start screen was never shown");
    await page.screenshot({ animations: "disabled", path: join(opts.out, "wizard.png") });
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

  await check("nothing broke the content-security policy", async () => {
    expect(policyViolations.length === 0, policyViolations.join("\n"));
  });
} finally {
  await browser.close();
  const code = await server.stop();
  if (code !== 0) results.push(["the developer server stops cleanly", new Error(`exit ${code}`)]);
}

const failed = results.filter(([, e]) => e).length;
writeFileSync(join(opts.out, "results.txt"), results.map(([n, e]) => `${e ? "FAIL" : "ok"} ${n}`).join("\n") + "\n");
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
