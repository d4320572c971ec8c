// @vitest-environment node
import { spawn } from "node:child_process";
import type { ChildProcessWithoutNullStreams } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { request } from "node:http";
import { createInterface } from "node:readline";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { BrowserHost, CONNECTION_LOST } from "../src/host/browser";
import { bridgeSocketUrl } from "../src/host/index";

const here = resolve(__dirname);
let dist: string;

interface Server {
  proc: ChildProcessWithoutNullStreams;
  url: string;
  lines: string[];
  nextLine(): Promise<string>;
  exited: Promise<number | null>;
}

const running: Server[] = [];

beforeAll(() => {
  dist = mkdtempSync(join(tmpdir(), "quorvel-dist-"));
  writeFileSync(join(dist, "index.html"), "<!doctype html><title>t</title>");
  // A browser sends its page's origin; the node client must be told to.
  class PageSocket extends WebSocket {
    constructor(url: string) {
      super(url, { origin: `http://${new URL(url).host}` });
    }
  }
  (globalThis as { WebSocket?: unknown }).WebSocket = PageSocket;
});

afterEach(() => {
  for (const s of running.splice(0)) if (s.proc.exitCode === null) s.proc.kill();
});

async function startServer(): Promise<Server> {
  const proc = spawn(
    process.execPath,
    [join(here, "../scripts/serve.mjs"), "--dist", dist, "--headless", join(here, "fake-headless.mjs")],
    { stdio: ["pipe", "pipe", "pipe"] },
  );
  const lines: string[] = [];
  const waiters: ((l: string) => void)[] = [];
  createInterface({ input: proc.stdout }).on("line", (l) => {
    const w = waiters.shift();
    if (w) w(l);
    else lines.push(l);
  });
  const nextLine = () =>
    new Promise<string>((r) => {
      const l = lines.shift();
      if (l !== undefined) r(l);
      else waiters.push(r);
    });
  const exited = new Promise<number | null>((r) => proc.on("exit", (code) => r(code)));
  const url = await nextLine();
  const server = { proc, url, lines, nextLine, exited };
  running.push(server);
  return server;
}

// What the page opens, from the URL it was loaded from.
const wsUrl = (s: Server) => bridgeSocketUrl(new URL(s.url));

type Outcome = "open" | number | "refused";

function tryConnect(url: string, options: WebSocket.ClientOptions): Promise<Outcome> {
  return new Promise((r) => {
    const ws = new WebSocket(url, options);
    ws.on("open", () => {
      ws.close();
      r("open");
    });
    ws.on("unexpected-response", (_req, res) => {
      r(res.statusCode ?? "refused");
      ws.terminate();
    });
    ws.on("error", () => r("refused"));
  });
}

/** A GET with any Host header (fetch will not send a foreign one). */
function getStatus(url: string, host: string): Promise<number> {
  return new Promise((ok, fail) => {
    request(url, { headers: { Host: host } }, (res) => {
      res.resume();
      ok(res.statusCode ?? 0);
    })
      .on("error", fail)
      .end();
  });
}

describe("developer server", () => {
  it("prints the page URL first and serves the page under the desktop's policy", async () => {
    const s = await startServer();
    expect(s.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/#key=[\w-]{43}$/);
    const res = await fetch(s.url);
    expect(res.status).toBe(200);
    const port = new URL(s.url).port;
    expect(res.headers.get("content-security-policy")).toBe(
      "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'; img-src 'self' data:; " +
        `connect-src 'self' ipc: ws://127.0.0.1:${port}`,
    );
    const origin = new URL(s.url).origin;
    expect((await fetch(origin + "/..%2Fpackage.json")).status).toBe(404);
    expect((await fetch(origin + "/missing.js")).status).toBe(404);
  });

  it("bridges commands, answers and events; each page gets its own answers", async () => {
    const s = await startServer();
    const a = new BrowserHost(wsUrl(s));
    const b = new BrowserHost(wsUrl(s));
    const events: unknown[] = [];
    b.listen("scrub-progress", (p) => events.push(p));
    const slow = a.invoke("slow");
    const [echo, scrub] = await Promise.all([
      a.invoke("get_app_status", { x: 1, gone: undefined }),
      b.invoke("scrub_text", { req: { text: "hi" } }),
    ]);
    expect(echo).toEqual({ echo: { x: 1 } });
    expect(scrub).toEqual({ text: "hi" });
    expect(await slow).toBe("slow");
    expect(events).toEqual([{ stage: "scrubbing", pageCount: null, ocrUsed: null }]);
    await expect(a.invoke("no_such_command")).rejects.toBe("Command no_such_command not found");
  });

  it("opens the socket only to the page of the printed URL: its address, its origin and this run's key", async () => {
    const s = await startServer();
    const other = await startServer();
    const host = new URL(s.url).host;
    const port = new URL(s.url).port;
    const key = new URLSearchParams(new URL(s.url).hash.slice(1)).get("key") ?? "";
    const otherKey = new URLSearchParams(new URL(other.url).hash.slice(1)).get("key") ?? "";
    const base = `ws://${host}/ipc`;
    const page = { origin: `http://${host}` };
    const rebound = { origin: `http://rebind.example:${port}`, headers: { Host: `rebind.example:${port}` } };
    const cases: [string, string, WebSocket.ClientOptions, Outcome][] = [
      ["the page with the key", `${base}?key=${key}`, page, "open"],
      ["no key", base, page, 403],
      ["an empty key", `${base}?key=`, page, 403],
      ["a wrong key of the same length", `${base}?key=${key.slice(0, -1)}${key.endsWith("A") ? "B" : "A"}`, page, 403],
      ["another run's key", `${base}?key=${otherKey}`, page, 403],
      ["the key with a suffix", `${base}?key=${key}x`, page, 403],
      ["a rebound DNS name with its own origin", `${base}?key=${key}`, rebound, 403],
      ["a foreign Host with the page's origin", `${base}?key=${key}`, { ...page, headers: { Host: `localhost:${port}` } }, 403],
      ["another origin", `${base}?key=${key}`, { origin: "http://evil.example" }, 403],
      ["no origin", `${base}?key=${key}`, {}, 403],
      ["another path", `ws://${host}/other?key=${key}`, page, 403],
    ];
    for (const [what, url, options, expected] of cases) {
      expect([what, await tryConnect(url, options)]).toEqual([what, expected]);
    }
    // The page itself is served only under the printed address, too.
    expect(await getStatus(s.url, host)).toBe(200);
    expect(await getStatus(s.url, `rebind.example:${port}`)).toBe(421);
    expect(await getStatus(s.url, `localhost:${port}`)).toBe(421);
  });

  it("serves ui/dist, else the CMake build's page, and names the folder it serves", async () => {
    // A checkout of its own: serve finds the folders beside its ui/ folder.
    const checkout = mkdtempSync(join(tmpdir(), "quorvel-checkout-"));
    mkdirSync(join(checkout, "ui/scripts"), { recursive: true });
    copyFileSync(join(here, "../scripts/serve.mjs"), join(checkout, "ui/scripts/serve.mjs"));
    symlinkSync(join(here, "../node_modules"), join(checkout, "ui/node_modules"));
    const built = (folder: string) => {
      mkdirSync(join(checkout, folder), { recursive: true });
      writeFileSync(join(checkout, folder, "index.html"), `<!doctype html><title>${folder}</title>`);
    };
    const env = { ...process.env, QUORVEL_UI_DIST: "" };
    const serve = () =>
      spawn(process.execPath, [join(checkout, "ui/scripts/serve.mjs"), "--headless", join(here, "fake-headless.mjs")], {
        stdio: ["pipe", "pipe", "pipe"],
        env,
      });
    const firstWords = (proc: ChildProcessWithoutNullStreams) =>
      new Promise<{ url: string; stderr: string; code: number | null }>((r) => {
        let stdout = "";
        let stderr = "";
        proc.stdout.on("data", (d) => (stdout += String(d)));
        proc.stderr.on("data", (d) => {
          stderr += String(d);
          if (stderr.includes("serving the page")) proc.stdin.end();
        });
        proc.on("exit", (code) => r({ url: stdout.split("\n")[0], stderr, code }));
      });

    const none = await firstWords(serve());
    expect(none.code).toBe(1);
    expect(none.url).toBe("");
    expect(none.stderr).toContain("serve: no built page in ui/dist, build/ui/dist, build-ci/ui/dist");

    const cases: [string, string][] = [
      ["build-ci/ui/dist", "build-ci/ui/dist"],
      ["build/ui/dist", "build/ui/dist"],
      ["ui/dist", "ui/dist"],
    ];
    for (const [add, served] of cases) {
      built(add);
      const run = await firstWords(serve());
      expect([add, run.code, run.url]).toEqual([add, 0, expect.stringMatching(/^http:\/\/127\.0\.0\.1:\d+\/#key=/)]);
      expect(run.stderr).toContain(`serve: serving the page in ${join(checkout, served)}\n`);
    }
    rmSync(checkout, { recursive: true, force: true });
  });

  it("passes desktop lines to the back end, shows drops to the page, reports clipboard writes", async () => {
    const s = await startServer();
    const page = new BrowserHost(wsUrl(s));
    await page.invoke("get_app_status");
    const drags: unknown[] = [];
    page.onDrag((d) => drags.push(d));
    const dropped = new Promise((r) => page.listen("fake-dropped" as never, r));
    s.proc.stdin.write(JSON.stringify({ drop: ["/tmp/a.csv"] }) + "\n");
    expect(await dropped).toEqual(["/tmp/a.csv"]);
    expect(drags).toEqual([{ type: "enter" }, { type: "drop", paths: ["/tmp/a.csv"] }]);
    const clipboard = new Promise((r) => page.listen("fake-clipboard" as never, r));
    await page.writeClipboardText("Keep the tags\n\n[PERSON_1]");
    expect(await clipboard).toBe("Keep the tags\n\n[PERSON_1]");
    await page.openUrl("https://example.org/");
    expect(JSON.parse(await s.nextLine())).toEqual({ clipboard: "Keep the tags\n\n[PERSON_1]" });
    expect(JSON.parse(await s.nextLine())).toEqual({ open: "https://example.org/" });
  });

  it("stops the back end and itself when its input ends; pages then get a clear error", async () => {
    const s = await startServer();
    const page = new BrowserHost(wsUrl(s));
    await page.invoke("get_app_status");
    let stderr = "";
    s.proc.stderr.on("data", (d) => (stderr += String(d)));
    s.proc.stdin.end();
    expect(await s.exited).toBe(0);
    expect(stderr).toContain("fake-headless: closed");
    await expect(page.invoke("get_app_status")).rejects.toBe(CONNECTION_LOST);
  });
});
