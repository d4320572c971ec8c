// Shared by the end-to-end tests and the benchmark: starts the developer
// server with a fresh, private data folder for the back end, and Debian's
// Chromium through playwright-core (never a downloaded browser).
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");

export function parseArgs(argv) {
  const opts = {
    headless: process.env.QUORVEL_HEADLESS ?? "",
    dist: resolve(uiDir, "dist"),
    chromium: process.env.QUORVEL_CHROMIUM || "/usr/bin/chromium",
    out: resolve(uiDir, "e2e/out"),
  };
  for (let i = 0; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, "");
    if (!(key in opts)) throw new Error(`unknown option ${argv[i]}`);
    opts[key] = resolve(argv[++i] ?? "");
  }
  return opts;
}

export async function startServer(opts) {
  const home = mkdtempSync(join(tmpdir(), "quorvel-e2e-home-"));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
  };
  const args = [join(uiDir, "scripts/serve.mjs"), "--dist", opts.dist];
  if (opts.headless) args.push("--headless", opts.headless);
  args.push("--", "--data-dir", join(home, "data"));
  const proc = spawn(process.execPath, args, { env, stdio: ["pipe", "pipe", "inherit"] });
  const lines = [];
  const waiters = [];
  createInterface({ input: proc.stdout }).on("line", (l) => {
    const w = waiters.shift();
    if (w) w(l);
    else lines.push(l);
  });
  const nextLine = () =>
    new Promise((ok, fail) => {
      const l = lines.shift();
      if (l !== undefined) return ok(l);
      waiters.push(ok);
      proc.once("exit", () => fail(new Error("the developer server stopped")));
    });
  const exited = new Promise((r) => proc.on("exit", (code) => r(code)));
  const url = await nextLine();
  return {
    url,
    home,
    nextLine,
    send: (record) => proc.stdin.write(JSON.stringify(record) + "\n"),
    async stop() {
      proc.stdin.end();
      const code = await exited;
      rmSync(home, { recursive: true, force: true });
      return code;
    },
  };
}

export function launchBrowser(opts) {
  return chromium.launch({
    executablePath: opts.chromium,
    headless: true,
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/**
 * Records, from before the page's own script runs, whether the start screen
 * was shown and when the main layout first appeared (ms after navigation).
 */
export const WATCH_START = () => {
  const seen = { starting: false, mainAt: null, wizardAt: null };
  window.__quorvelSeen = seen;
  new MutationObserver(() => {
    const body = document.body;
    if (!body) return;
    if (body.textContent.includes("Starting Quorvel...")) seen.starting = true;
    if (seen.mainAt === null && document.querySelector('[data-testid="main-layout"]')) seen.mainAt = performance.now();
    if (seen.wizardAt === null && document.querySelector('[data-testid="wizard"]')) seen.wizardAt = performance.now();
  }).observe(document, { childList: true, subtree: true, characterData: true });
};
