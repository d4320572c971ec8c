#!/usr/bin/env node
// Page benchmark: gzip sizes of the built script and stylesheet, and the
// time from navigation to the main view in Debian's Chromium against the
// real back end (quorvel-headless behind the developer server).
//
//   npm --prefix ui run bench -- [--headless PATH] [--dist DIR] [--chromium PATH]
import { readdirSync, readFileSync, statSync } from "node:fs";
import { extname, join } from "node:path";
import { gzipSync } from "node:zlib";
import { launchBrowser, parseArgs, startServer, WATCH_START } from "../e2e/harness.mjs";

const opts = parseArgs(process.argv.slice(2));
const RUNS = 15;

function sizes(dir) {
  const out = { js: [0, 0], css: [0, 0], fonts: [0, 0] };
  const walk = (d) => {
    for (const name of readdirSync(d)) {
      const path = join(d, name);
      if (statSync(path).isDirectory()) walk(path);
      else {
        const ext = extname(name);
        const kind = ext === ".js" ? "js" : ext === ".css" ? "css" : ext === ".woff2" || ext === ".woff" ? "fonts" : null;
        if (!kind) continue;
        const bytes = readFileSync(path);
        out[kind][0] += bytes.length;
        out[kind][1] += gzipSync(bytes, { level: 9 }).length;
      }
    }
  };
  walk(dir);
  return out;
}

const kb = (n) => `${(n / 1024).toFixed(1)} KiB`;
const s = sizes(opts.dist);
console.log(`page script:     ${kb(s.js[0])} raw, ${kb(s.js[1])} gzip`);
console.log(`page stylesheet: ${kb(s.css[0])} raw, ${kb(s.css[1])} gzip`);
console.log(`fonts (files):   ${kb(s.fonts[0])} raw`);

const server = await startServer(opts);
const browser = await launchBrowser(opts);
try {
  const page = await (await browser.newContext({ viewport: { width: 1220, height: 780 } })).newPage();
  await page.addInitScript(WATCH_START);
  await page.goto(server.url);
  // A fresh data folder starts in the first-run wizard; finish it once.
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Finish setup" }).click();
  await page.getByTestId("main-layout").waitFor();

  const main = [];
  const dcl = [];
  for (let i = 0; i < RUNS; i++) {
    await page.reload();
    await page.getByTestId("main-layout").waitFor();
    const t = await page.evaluate(() => ({
      main: window.__quorvelSeen.mainAt,
      dcl: performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd,
    }));
    main.push(t.main);
    dcl.push(t.dcl);
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(
    `load → main view: median ${median(main).toFixed(1)} ms, max ${Math.max(...main).toFixed(1)} ms ` +
      `after navigation start (DOMContentLoaded median ${median(dcl).toFixed(1)} ms; ${RUNS} reloads; aim < 300 ms)`,
  );
} finally {
  await browser.close();
  await server.stop();
}
