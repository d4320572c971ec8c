#!/usr/bin/env node
// Review benchmark: a 300-page clean text of about 1 MB with thousands of
// findings, scrubbed by the real back end (quorvel-headless behind the
// developer server) and reviewed in Debian's Chromium. Prints the time from
// the scrub's answer reaching the page to both panes drawn, the time from a
// toggle's answer to the chip and the preview redrawn (and from the click),
// scroll jumps, and the longest main-thread task.
//
//   npm --prefix ui run bench:review -- [--headless PATH] [--dist DIR] [--chromium PATH]
//   [--out DIR] takes a screenshot of the review; QUORVEL_PROFILE=1 also prints where the page spent its time during the toggles.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser, parseArgs, startServer } from "../e2e/harness.mjs";

const opts = parseArgs(process.argv.slice(2));
const PAGES = 300;
const TOGGLES = 15;

/** A page of a made-up case file: names, e-mail addresses, IBANs and phone numbers on most lines. */
function documentText() {
  const first = ["Jan", "An", "Pieter", "Els", "Koen", "Sofie", "Luc", "Marie", "Tom", "Lies"];
  const last = ["Peeters", "Janssens", "Maes", "Jacobs", "Mertens", "Willems", "Claes", "Goossens", "Wouters", "De Smet"];
  const ibans = ["BE68 5390 0754 7034", "BE71 0961 2345 6769", "NL91 ABNA 0417 1643 00", "DE89 3704 0044 0532 0130 00"];
  const lines = [];
  for (let p = 1; p <= PAGES; p++) {
    lines.push(`Page ${p} of ${PAGES} — case file, section ${Math.ceil(p / 10)}`);
    for (let l = 0; l < 38; l++) {
      const i = p * 31 + l * 7;
      const name = `${first[i % first.length]} ${last[(i >> 2) % last.length]}`;
      const mail = `${first[i % first.length].toLowerCase()}.${last[(i >> 2) % last.length].toLowerCase().replace(" ", "")}${i % 97}@example.be`;
      switch (l % 4) {
        case 0:
          lines.push(`Contact ${name} by e-mail at ${mail} about the documents sent last week for review.`);
          break;
        case 1:
          lines.push(`Payments go to account ${ibans[i % ibans.length]} as agreed in the meeting minutes and letters.`);
          break;
        case 2:
          lines.push(`Phone +32 470 ${String(10 + (i % 89)).padStart(2, "0")} ${String(i % 100).padStart(2, "0")} 56 during office hours; otherwise leave a note.`);
          break;
        default:
          lines.push(`The committee reviewed the file again and asked for the remaining pages of the report.`);
      }
    }
    lines.push("");
  }
  return lines.join("\n");
}

// Records when each back-end message reached the page, before the page's own handler runs.
const WATCH_SOCKET = () => {
  window.__arrivals = [];
  const add = WebSocket.prototype.addEventListener;
  WebSocket.prototype.addEventListener = function (type, listener, options) {
    if (type !== "message") return add.call(this, type, listener, options);
    return add.call(
      this,
      type,
      (event) => {
        window.__arrivals.push({ at: performance.now(), size: String(event.data).length });
        listener.call(this, event);
      },
      options,
    );
  };
  window.__longest = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
  }).observe({ type: "longtask", buffered: true });
};

/** Resolves with the time of the first paint after `ready()` holds. */
const PAINTED_WHEN = (ready) =>
  new Promise((resolve) => {
    const test = new Function(`return (${ready})();`);
    const done = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
    if (test()) return done();
    const mo = new MutationObserver(() => {
      if (!test()) return;
      mo.disconnect();
      done();
    });
    mo.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  });

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

const text = documentText();
console.log(`document: ${PAGES} pages, ${(text.length / 1024).toFixed(0)} KiB (${text.length} UTF-16 units)`);

const server = await startServer(opts);
const browser = await launchBrowser(opts);
try {
  const page = await (await browser.newContext({ viewport: { width: 1360, height: 860 } })).newPage();
  await page.addInitScript(WATCH_SOCKET);
  await page.goto(server.url);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Finish setup" }).click();
  await page.getByTestId("main-layout").waitFor();

  // Typing a megabyte through the keyboard path takes far longer than a paste; set it as a paste would.
  await page.getByLabel("Text to scrub").evaluate((el, text) => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(el, text);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
  const clickAt = await page.evaluate(() => performance.now());
  await page.getByRole("button", { name: "Scrub Text" }).click();
  const paintedAt = await page.evaluate(PAINTED_WHEN, String(() => document.querySelector('[data-testid="clean-text"] [data-span-id]') !== null));
  const arrivals = await page.evaluate(() => window.__arrivals);
  const answer = arrivals.reduce((a, b) => (b.size > a.size ? b : a));
  const chips = Number(((await page.getByTestId("redacted-count").textContent()) ?? "").split(" ")[0]);
  console.log(`findings: ${chips} chips; scrub answer ${(answer.size / 1024 / 1024).toFixed(1)} MiB of JSON`);
  console.log(
    `render review: ${ms(paintedAt - answer.at)} from the answer reaching the page to both panes drawn ` +
      `(scrub click to drawn ${ms(paintedAt - clickAt)}, back end included; aim < 1 s)`,
  );

  mkdirSync(opts.out, { recursive: true });
  await page.screenshot({ animations: "disabled", path: join(opts.out, "review-300-pages.png") });

  // Scroll jumps through the original pane, until the chunks in view are drawn and painted.
  const jumps = [];
  for (const f of [0.25, 0.75, 1, 0.1, 0.5]) {
    jumps.push(
      await page.evaluate(async (f) => {
        const pane = document.querySelector('[data-testid="original-text"]');
        const t0 = performance.now();
        pane.scrollTop = f * pane.scrollHeight;
        const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        for (;;) {
          await frame();
          const view = pane.getBoundingClientRect();
          const empty = [...pane.children].some((c) => {
            const r = c.getBoundingClientRect();
            return r.bottom > view.top && r.top < view.bottom && c.childNodes.length === 0;
          });
          if (!empty) break;
        }
        return performance.now() - t0;
      }, f),
    );
  }
  console.log(`scroll jump to a far place, its text drawn and painted: median ${ms(median(jumps))}, max ${ms(Math.max(...jumps))}`);

  // Toggles of chips in the middle of the document.
  await page.evaluate(() => (window.__longest = 0));
  const cdp = process.env.QUORVEL_PROFILE ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
  }
  const render = [];
  const dom = [];
  const total = [];
  for (let i = 0; i < TOGGLES; i++) {
    // Driven from inside the page, so no test-driver work shares its main thread.
    const t = await page.evaluate(async (n) => {
      // A chip in view, half-way through the document (the pane was scrolled there above).
      const pane = document.querySelector('[data-testid="original-text"]');
      const view = pane.getBoundingClientRect();
      const inView = [...pane.querySelectorAll("[data-span-id]")].filter((c) => {
        const r = c.getBoundingClientRect();
        return r.top > view.top && r.bottom < view.bottom;
      });
      const chip = inView[n % inView.length];
      const id = chip.getAttribute("data-span-id");
      const was = chip.getAttribute("data-active");
      const before = window.__arrivals.length;
      const t0 = performance.now();
      chip.click();
      const done = await new Promise((resolve) => {
        const find = () => document.querySelector(`[data-testid="original-text"] [data-span-id="${id}"]`);
        const mo = new MutationObserver(() => {
          if (find()?.getAttribute("data-active") === was) return;
          mo.disconnect();
          const updated = performance.now();
          requestAnimationFrame(() => setTimeout(() => resolve([updated, performance.now()]), 0));
        });
        mo.observe(document.body, { subtree: true, attributes: true, childList: true });
      });
      const got = window.__arrivals.slice(before);
      const reply = got.reduce((a, b) => (b.size > a.size ? b : a));
      return { render: done[1] - reply.at, dom: done[0] - reply.at, total: done[1] - t0 };
    }, i * 2);
    render.push(t.render);
    dom.push(t.dom);
    total.push(t.total);
  }
  if (cdp) {
    const { profile } = await cdp.send("Profiler.stop");
    const self = new Map();
    const dt = new Map();
    profile.samples.forEach((id, i) => dt.set(id, (dt.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
    for (const node of profile.nodes) {
      const key = `${node.callFrame.functionName || "(anon)"} ${node.callFrame.url.split("/").pop()}:${node.callFrame.lineNumber}`;
      self.set(key, (self.get(key) ?? 0) + (dt.get(node.id) ?? 0) / 1000);
    }
    for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  ${v.toFixed(1)} ms  ${k}`);
  }
  const longest = await page.evaluate(() => window.__longest);
  console.log(
    `toggle one chip: re-render median ${ms(median(render))}, max ${ms(Math.max(...render))} from the answer ` +
      `to chip and preview redrawn (aim < 100 ms); click to redrawn median ${ms(median(total))}, ` +
      `max ${ms(Math.max(...total))} (back end included; ${TOGGLES} toggles)`,
  );
  console.log(`  of which answer to DOM updated (parse, store, React): median ${ms(median(dom))}, max ${ms(Math.max(...dom))}`);
  console.log(`longest main-thread task during the toggles: ${ms(longest)}`);
} finally {
  await browser.close();
  await server.stop();
}
