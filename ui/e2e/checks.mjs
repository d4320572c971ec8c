// Shared by the end-to-end scripts: opens a page on a fresh developer server,
// runs named checks that keep going after a failure, and writes the results.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser, parseArgs, startServer } from "./harness.mjs";

/** Thrown by a check that cannot run on this build; counted apart from failures. */
export class Skip extends Error {}

export function expect(cond, message) {
  if (!cond) throw new Error(message);
}

/** Parses the command line and makes sure the screenshot folder exists. */
export function options(argv = process.argv.slice(2)) {
  const opts = parseArgs(argv);
  mkdirSync(opts.out, { recursive: true });
  return opts;
}

/**
 * Starts the server and Chromium and opens one page. `pageErrors` collects page
 * errors and content-security violations from then on; `initScript` runs before
 * the page's own script on every load.
 */
export async function openSession(opts, { viewport, initScript } = {}) {
  const server = await startServer(opts);
  const browser = await launchBrowser(opts);
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("console", (m) => {
    if (/Content Security Policy|Refused to/i.test(m.text())) pageErrors.push(m.text());
  });
  page.on("pageerror", (e) => pageErrors.push(`page error: ${e.message}`));
  if (initScript) await page.addInitScript(initScript);
  const shot = (name) => page.screenshot({ animations: "disabled", path: join(opts.out, `${name}.png`) });
  return { server, browser, page, pageErrors, shot };
}

export function createChecks() {
  const results = [];
  return {
    async check(name, body) {
      try {
        await body();
        results.push([name, null]);
        console.log(`ok   ${name}`);
      } catch (err) {
        if (err instanceof Skip) {
          results.push([name, "skip"]);
          console.log(`skip ${name}: ${err.message}`);
          return;
        }
        results.push([name, err]);
        console.log(`FAIL ${name}\n     ${String(err?.stack ?? err).split("\n").join("\n     ")}`);
      }
    },

    /** Closes the browser and stops the server; an unclean stop is a failure. */
    async close({ browser, server }) {
      await browser.close();
      const code = await server.stop();
      if (code !== 0) results.push(["the developer server stops cleanly", new Error(`exit ${code}`)]);
    },

    /**
     * Runs `body` and then the check that the page had no error and nothing broke
     * its content-security policy; closes the session whatever happened, then
     * writes the results to `path` and exits as finish() does.
     */
    async run(session, path, body) {
      try {
        await body();
        await this.check("no page error and no content-security violation", async () => {
          expect(session.pageErrors.length === 0, session.pageErrors.join("\n"));
        });
      } finally {
        await this.close(session);
      }
      this.finish(path);
    },

    /** Writes the results to `path`, prints the totals and exits 1 on any failure. */
    finish(path) {
      const failed = results.filter(([, e]) => e && e !== "skip").length;
      const skipped = results.filter(([, e]) => e === "skip").length;
      writeFileSync(path, results.map(([n, e]) => `${e === "skip" ? "skip" : e ? "FAIL" : "ok"} ${n}`).join("\n") + "\n");
      console.log(`${results.length - failed - skipped} passed, ${failed} failed, ${skipped} skipped`);
      process.exit(failed ? 1 : 0);
    },
  };
}
