// @vitest-environment node
import { spawn } from "node:child_process";
import type { ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { BrowserHost, CONNECTION_LOST } from "../src/host/browser";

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

const wsUrl = (s: Server) => s.url.replace("http:", "ws:") + "ipc";

describe("developer server", () => {
  it("prints the page URL first and serves the page under the desktop's policy", async () => {
    const s = await startServer();
    expect(s.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/$/);
    const res = await fetch(s.url);
    expect(res.status).toBe(200);
    const port = new URL(s.url).port;
    expect(res.headers.get("content-security-policy")).toBe(
      "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'; img-src 'self' data:; " +
        `connect-src 'self' ipc: ws://127.0.0.1:${port}`,
    );
    expect((await fetch(s.url + "..%2Fpackage.json")).status).toBe(404);
    expect((await fetch(s.url + "missing.js")).status).toBe(404);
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

  it("refuses sockets from another origin", async () => {
    const s = await startServer();
    const ws = new WebSocket(wsUrl(s), { origin: "http://evil.example" });
    const outcome = await new Promise<string>((r) => {
      ws.on("open", () => r("open"));
      ws.on("error", () => r("refused"));
    });
    expect(outcome).toBe("refused");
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
