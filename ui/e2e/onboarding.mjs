#!/usr/bin/env node
// End-to-end tests of the first-start screens in Debian's Chromium against the
// real back end: the setup wizard on a fresh data folder, the guided tour over
// the real screens, and the settings dialog. Screenshots go to --out.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { createChecks, expect, openSession, options } from "./checks.mjs";

const opts = options();
const checks = createChecks();
const check = checks.check;

// Records the name of every command the page sends, from before its script runs.
const COUNT_COMMANDS = () => {
  window.__commands = [];
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    try {
      const m = JSON.parse(data);
      if (m.command) window.__commands.push(m.command);
    } catch {
      // not a command
    }
    return send.call(this, data);
  };
};

const SAMPLE_VALUES = ["Marie Dubois", "85.04.12-123.69", "marie.dubois@example.com", "+32 470 12 34 56", "BE68 5390 0754 7034"];

const session = await openSession(opts, { viewport: { width: 1220, height: 780 }, initScript: COUNT_COMMANDS });
const { server, page, shot } = session;
const commands = (name) => page.evaluate((n) => window.__commands.filter((c) => c === n).length, name);
const popover = page.getByRole("dialog", { name: "Guided tour" });
const counter = page.getByTestId("tour-counter");
const tourButton = (name) => popover.getByRole("button", { name, exact: true });

await checks.run(session, join(opts.out, "onboarding-results.txt"), async () => {
  await check("a first start shows the wizard; finishing it writes the settings once", async () => {
    await page.goto(server.url);
    await page.getByTestId("wizard").waitFor();
    await page.getByRole("checkbox", { name: "Legal" }).check();
    await shot("wizard-packs");
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("radio", { name: /Always show/ }).check();
    await shot("wizard-workspace");
    await page.getByRole("button", { name: "Take a quick tour" }).click();
    await page.getByTestId("main-layout").waitFor();
    expect((await commands("update_settings")) === 1, `update_settings sent ${await commands("update_settings")} times`);
    const file = join(server.home, "data", "settings.json");
    expect(existsSync(file), `no ${file}`);
    const saved = JSON.parse(readFileSync(file, "utf8"));
    expect(saved.onboardingComplete === true, "onboarding not marked complete");
    expect(JSON.stringify(saved.visiblePacks) === '["general","legal"]', `visiblePacks ${JSON.stringify(saved.visiblePacks)}`);
    expect(saved.modeToggleVisibility === "always", `modeToggleVisibility ${saved.modeToggleVisibility}`);
    expect(saved.autoDetectPack === true, "automatic pack detection is off with two packs");
  });

  await check("the tour runs its four steps on the real back end", async () => {
    await counter.filter({ hasText: "1 / 4" }).waitFor();
    expect(await page.getByTestId("tour-highlight").isVisible(), "step 1 has no highlight on the drop zone");
    await shot("tour-1");
    await tourButton("Next").click();
    await counter.filter({ hasText: "2 / 4" }).waitFor();
    const name = (await page.getByTestId("source-name").textContent()) ?? "";
    expect(name === "Sample Walkthrough (Fictional)", `document named ${name}`);
    const clean = (await page.getByTestId("clean-text").textContent()) ?? "";
    for (const value of SAMPLE_VALUES) expect(!clean.includes(value), `the clean sample still holds ${value}: ${clean}`);
    await shot("tour-2");
    await tourButton("Next").click();
    await counter.filter({ hasText: "3 / 4" }).waitFor();
    await shot("tour-3");
    await tourButton("Next").click();
    await counter.filter({ hasText: "4 / 4" }).waitFor();
    expect((await commands("restore_response")) === 1, "the simulated answer was not restored");
    await shot("tour-4");
    await tourButton("Done").click();
    await popover.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Scrub Text" }).waitFor();
    expect((await page.getByTestId("source-name").count()) === 0, "the sample outlived the tour");
  });

  await check("Skip at step 1 touches nothing; Skip and Back after the sample wipe it", async () => {
    const startTour = () => page.getByRole("button", { name: "Take a quick tour" }).click();
    const clearsBefore = await commands("clear_memory");
    await startTour();
    await tourButton("Skip").click();
    await popover.waitFor({ state: "detached" });
    expect((await commands("clear_memory")) === clearsBefore, "skipping at step 1 wiped the back end");

    await startTour();
    await tourButton("Next").click();
    await counter.filter({ hasText: "2 / 4" }).waitFor();
    await tourButton("Back").click();
    await counter.filter({ hasText: "1 / 4" }).waitFor();
    expect((await page.getByTestId("source-name").count()) === 0, "Back kept the sample");
    await tourButton("Next").click();
    await counter.filter({ hasText: "2 / 4" }).waitFor();
    await tourButton("Next").click();
    await counter.filter({ hasText: "3 / 4" }).waitFor();
    await tourButton("Skip").click();
    await popover.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Scrub Text" }).waitFor();
    expect((await commands("clear_memory")) === clearsBefore + 2, "the sample was not wiped in the back end");
  });

  await check("an ftp:// shortcut URL disables Save Settings with the message", async () => {
    await page.getByRole("button", { name: "Settings" }).click();
    const dialog = page.getByTestId("settings-dialog");
    const row = dialog.getByTestId("ai-shortcut-1");
    await row.getByPlaceholder("https://...").fill("ftp://files.example.org/chat");
    await row.getByText("Enter a valid http:// or https:// URL.").waitFor();
    const save = dialog.getByRole("button", { name: "Save Settings" });
    expect(await save.isDisabled(), "Save Settings is enabled with an ftp:// URL");
    await shot("settings-ftp");
    await row.getByRole("checkbox", { name: "AI Shortcut 1" }).uncheck();
    expect(await save.isEnabled(), "disabling the row did not clear the error");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });

  await check("Deutsch relabels the dialog only; the window follows once saved", async () => {
    await page.getByRole("button", { name: "Settings" }).click();
    const dialog = page.getByTestId("settings-dialog");
    await dialog.getByLabel("Interface Language").selectOption("de");
    await dialog.getByRole("heading", { name: "Quorvel-Einstellungen" }).waitFor();
    expect(await page.getByRole("button", { name: "Scrub Text" }).isVisible(), "the window changed language before saving");
    await shot("settings-de-unsaved");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Settings" }).click();
    await dialog.getByRole("heading", { name: "Quorvel Settings" }).waitFor();
    await dialog.getByRole("tab", { name: "Appearance" }).click();
    await shot("settings-appearance");
    await dialog.getByRole("tab", { name: "General" }).click();
    await dialog.getByLabel("Interface Language").selectOption("de");
    await dialog.getByRole("button", { name: "Einstellungen speichern" }).click();
    await page.getByRole("button", { name: "Text bereinigen" }).waitFor();
    await shot("main-de");
  });

  await check("the wizard reopens from the settings over the main view", async () => {
    await page.getByRole("button", { name: "Einstellungen" }).click();
    const dialog = page.getByTestId("settings-dialog");
    await dialog.getByRole("tab", { name: "Darstellung" }).click();
    await dialog.getByRole("button", { name: "Einrichtungsassistent erneut starten" }).click();
    await page.getByTestId("wizard").waitFor();
    expect(await page.getByRole("checkbox", { name: "Recht" }).isChecked(), "the saved packs are not checked");
    await shot("wizard-reopened");
    await page.keyboard.press("Escape");
    await page.getByTestId("wizard").waitFor({ state: "detached" });
  });
});
