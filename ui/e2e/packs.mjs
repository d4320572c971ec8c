#!/usr/bin/env node
// End-to-end checks of the domain packs in Debian's Chromium against the real
// back end: the guided tour's sample is hidden whatever pack is chosen, the
// sidebar shows the pack the back end scrubs with next (after a wipe, a
// settings save and a wizard run), and a pack change in a PDF session keeps
// the burn-in export or says why it is gone. Screenshots go to --out.
import { rmSync } from "node:fs";
import { join } from "node:path";
import { createChecks, expect, openSession, options } from "./checks.mjs";
import { backendCall, dropPdf, errorText, exportRedacted, finishWizard, saveSafePdfAndWipe, wipeSession } from "./pagekit.mjs";

const opts = options();
const checks = createChecks();
const check = checks.check;

const PACKS = [
  ["general", "General"],
  ["medical", "Medical & Clinical"],
  ["legal", "Legal"],
  ["finance", "Finance"],
  ["school", "Family & School"],
];
const NAMES = Object.fromEntries(PACKS);
const SAMPLE_VALUES = ["Marie Dubois", "85.04.12-123.69", "marie.dubois@example.com", "+32 470 12 34 56", "BE68 5390 0754 7034"];
const LETTER = "Client: Jan Peeters\nE-mail: jan.peeters@example.be\nIBAN: BE68 5390 0754 7034\n";

const session = await openSession(opts, { viewport: { width: 1220, height: 780 } });
const { server, page, shot } = session;

const nav = () => page.getByRole("navigation", { name: "Workspace navigation" });
const packButton = (name) => nav().getByRole("button", { name, exact: true });
const tour = page.getByRole("dialog", { name: "Guided tour" });

/** The sidebar entry shown as chosen, as the back end's pack id ("auto" for the Auto entry). */
async function sidebarChoice() {
  const label = (await nav().locator('button[aria-pressed="true"]').textContent())?.trim() ?? "";
  if (label === "Auto" || label.startsWith("Auto →")) return "auto";
  const found = PACKS.find(([, name]) => name === label);
  expect(found, `the sidebar shows "${label}"`);
  return found[0];
}

/** What the back end will scrub with next, in the sidebar's terms. */
async function backendChoice() {
  const status = await backendCall(page, "get_app_status", {});
  return status.activeDomain.autoMode ? "auto" : status.activeDomain.primaryPack;
}

/** The sidebar settles on the back end's choice once the page's own calls have answered. */
async function expectSidebarIsBackend(when) {
  const held = await backendChoice();
  let shown = await sidebarChoice();
  for (let i = 0; i < 20 && shown !== held; i++) {
    await page.waitForTimeout(100);
    shown = await sidebarChoice();
  }
  expect(shown === held, `${when}: the sidebar shows ${shown}, the back end holds ${held}`);
}

async function choose(pack) {
  const name = pack === "auto" ? /^Auto/ : NAMES[pack];
  await packButton(name).click();
  await nav().locator('button[aria-pressed="true"]', { hasText: pack === "auto" ? "Auto" : NAMES[pack] }).waitFor();
}

async function scrub(text) {
  await page.getByLabel("Text to scrub").fill(text);
  await page.getByRole("button", { name: "Scrub Text", exact: true }).click();
  await page.getByTestId("clean-text").waitFor();
}

await checks.run(session, join(opts.out, "packs-results.txt"), async () => {
  await page.goto(server.url);
  await finishWizard(page);
  // Every pack in the sidebar.
  await backendCall(page, "update_settings", { req: { visiblePacks: PACKS.map(([id]) => id) } });
  await page.reload();
  await page.getByTestId("main-layout").waitFor();

  for (const pack of [...PACKS.map(([id]) => id), "auto"]) {
    await check(`the tour's sample is hidden under ${pack === "auto" ? "automatic detection" : NAMES[pack]}`, async () => {
      await choose(pack);
      await page.getByRole("button", { name: "Take a quick tour" }).click();
      await tour.getByRole("button", { name: "Next", exact: true }).click();
      await page.getByTestId("tour-counter").filter({ hasText: "2 / 4" }).waitFor();
      const clean = (await page.getByTestId("clean-text").textContent()) ?? "";
      for (const value of SAMPLE_VALUES) expect(!clean.includes(value), `the preview still shows ${value}:\n${clean}`);
      await shot(`tour-sample-${pack}`);
      await tour.getByRole("button", { name: "Skip", exact: true }).click();
      await tour.waitFor({ state: "detached" });
      await page.getByRole("button", { name: "Scrub Text", exact: true }).waitFor();
    });
  }

  await check("Legal clicked, a scrub, Wipe Session: the sidebar and the next scrub's badge both say Legal", async () => {
    await choose("general");
    await choose("legal");
    await scrub(LETTER);
    expect((await page.getByTestId("pack-badge").textContent()) === "Legal", "the scrub's badge is not Legal");
    await wipeSession(page);
    expect((await sidebarChoice()) === "legal", `after the wipe the sidebar shows ${await sidebarChoice()}`);
    await expectSidebarIsBackend("after the wipe");
    await scrub(LETTER);
    const badge = (await page.getByTestId("pack-badge").textContent()) ?? "";
    expect(badge === "Legal", `the next scrub's badge says ${badge}`);
    await wipeSession(page);
  });

  await check("a settings save that moves the back end's pack moves the sidebar with it", async () => {
    // A save with no session puts the back end on the default domain.
    await choose("legal");
    await page.getByRole("button", { name: "Settings" }).click();
    const dialog = page.getByTestId("settings-dialog");
    await dialog.getByLabel("Default Domain").selectOption("finance");
    await dialog.getByRole("button", { name: "Save Settings" }).click();
    await dialog.waitFor({ state: "detached" });
    await expectSidebarIsBackend("after saving a new default domain");
    await choose("legal");
    await page.getByRole("button", { name: "Settings" }).click();
    await dialog.getByLabel("Auto-clear").selectOption("10");
    await dialog.getByRole("button", { name: "Save Settings" }).click();
    await dialog.waitFor({ state: "detached" });
    await expectSidebarIsBackend("after saving only the auto-clear delay");
  });

  await check("a wizard run leaves the sidebar on the back end's pack", async () => {
    await choose("medical");
    await page.getByRole("button", { name: "Settings" }).click();
    const dialog = page.getByTestId("settings-dialog");
    await dialog.getByRole("tab", { name: "Appearance" }).click();
    await dialog.getByRole("button", { name: "Run setup wizard again" }).click();
    await page.getByTestId("wizard").waitFor();
    await page.getByRole("checkbox", { name: "Medical & Clinical" }).uncheck();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("button", { name: "Finish setup" }).click();
    await page.getByTestId("wizard").waitFor({ state: "detached" });
    await expectSidebarIsBackend("after the wizard");
    await scrub(LETTER);
    const badge = (await page.getByTestId("pack-badge").textContent()) ?? "";
    const held = await sidebarChoice();
    expect(held === "auto" ? badge.startsWith("Auto") : badge === NAMES[held], `sidebar ${held}, badge ${badge}`);
    await wipeSession(page);
    await backendCall(page, "update_settings", { req: { visiblePacks: PACKS.map(([id]) => id) } });
    await page.reload();
    await page.getByTestId("main-layout").waitFor();

    // A language picked in the wizard is saved at once, even when the wizard is then left.
    await choose("legal");
    await page.getByRole("button", { name: "Settings" }).click();
    await dialog.getByRole("tab", { name: "Appearance" }).click();
    await dialog.getByRole("button", { name: "Run setup wizard again" }).click();
    await page.getByTestId("wizard").waitFor();
    const language = page.getByTestId("wizard").locator("header select");
    await language.selectOption("fr");
    await page.getByRole("heading", { name: "Bienvenue dans Quorvel" }).waitFor();
    await page.getByRole("button", { name: "Paramètres" }).waitFor();
    await language.selectOption("en");
    await page.getByRole("heading", { name: "Welcome to Quorvel" }).waitFor();
    await page.getByRole("button", { name: "Settings" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByTestId("wizard").waitFor({ state: "detached" });
    await expectSidebarIsBackend("after a language pick in the wizard");
  });

  await check("a pack change in a PDF session keeps the burn-in; a PDF that is gone is not burned in", async () => {
    // A PDF of the letter, typeset by the back end's own clean-PDF save.
    const source = join(server.home, "letter.pdf");
    await choose("general");
    await scrub(LETTER);
    await saveSafePdfAndWipe(page, server, source);

    await dropPdf(page, server, source, "letter.pdf");
    await page.getByRole("button", { name: "Share Safe Mode", exact: true }).click();
    const format = page.getByLabel("Export Format");
    const burnIn = format.locator('option[value="burn_in"]');
    expect(!(await burnIn.isDisabled()), "a fresh PDF session offers no burn-in");

    // The new pack scrubs the PDF again: its pages are still there to burn in.
    await choose("legal");
    await page.getByTestId("pack-badge").filter({ hasText: "Legal" }).waitFor();
    await page.getByTestId("source-name").filter({ hasText: "letter.pdf" }).waitFor();
    expect(!(await burnIn.isDisabled()), "the pack change took the burn-in away");
    expect((await format.inputValue()) === "burn_in", `the export is ${await format.inputValue()}`);
    expect((await page.getByTestId("burn-in-note").count()) === 0, "a burn-in note with the PDF still held");
    await exportRedacted(page, server, join(server.home, "letter_redacted.pdf"), {
      failure: "the burn-in export failed",
      timeout: 120_000,
    });
    await shot("pdf-pack-change-burn-in");

    // The file is gone: the text is scrubbed for the new pack, and the page
    // says why it no longer offers the burn-in.
    rmSync(source);
    await choose("finance");
    await page.getByTestId("pack-badge").filter({ hasText: "Finance" }).waitFor();
    await page.getByTestId("burn-in-note").waitFor();
    expect(await burnIn.isDisabled(), "the burn-in is still offered without the PDF");
    expect((await format.inputValue()) === "clean_text", `the export is ${await format.inputValue()}`);
    const note = (await page.getByTestId("burn-in-note").textContent()) ?? "";
    expect(note.includes("is not available"), `note: ${note}`);
    expect((await errorText(page)).startsWith("Failed to resolve input file path"), `error strip: ${await errorText(page)}`);
    await shot("pdf-pack-change-file-gone");
  });
});
