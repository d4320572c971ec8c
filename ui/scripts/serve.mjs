#!/usr/bin/env node
// Developer server: serves the built page on a loopback port under the
// desktop program's content-security policy and bridges the page's host
// interface to a quorvel-headless child over a WebSocket on the same origin.
//
//   npm --prefix ui run serve -- [--headless PATH] [--dist DIR] [--port N] [-- HEADLESS ARGS...]
//
// Without --dist it serves ui/dist, else the page of the CMake build
// (build/ui/dist, else build-ci/ui/dist).
// The first line on standard output is the page's URL; its fragment holds
// this run's key ("#key=..."), which the page must present when it opens the
// WebSocket, so only a page opened from that URL can drive the back end. The
// folder served is named on standard error. Each later output line is a
// JSON record of what the page asked of the desktop: {"clipboard":TEXT} or
// {"open":URL}; a clipboard write also sets the back end's clipboard.
// Standard input takes the headless program's desktop lines
// ({"dialog":...}, {"drop":[...]}, {"hotkey":true}, {"tray":...}), which go to
// the child; a drop is also shown to the page, as the desktop's window does.
// End of input stops the child (its window-close path) and then the server.
import { spawn } from "node:child_process";
import { createHash, randomBytes, timingSafeEqual } from "node:crypto";
import { createReadStream, existsSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createInterface } from "node:readline";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { WebSocketServer } from "ws";

const here = dirname(fileURLToPath(import.meta.url));
const uiDir = resolve(here, "..");

function defaultHeadless() {
  const built = ["build-ci", "build", "build-release"].map((d) => resolve(uiDir, "..", d, "bin/quorvel-headless"));
  return built.find((p) => existsSync(p)) ?? built[0];
}

// The page of `npm run build`, else the one the CMake build made.
const DIST_FOLDERS = ["ui/dist", "build/ui/dist", "build-ci/ui/dist"];

function defaultDist() {
  return DIST_FOLDERS.map((d) => resolve(uiDir, "..", d)).find((d) => existsSync(join(d, "index.html"))) ?? null;
}

function parseArgs(argv) {
  const opts = {
    headless: process.env.QUORVEL_HEADLESS || defaultHeadless(),
    dist: process.env.QUORVEL_UI_DIST ? resolve(process.env.QUORVEL_UI_DIST) : undefined,
    port: 0,
    childArgs: [],
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--") {
      opts.childArgs = argv.slice(i + 1);
      break;
    } else if (a === "--headless") opts.headless = resolve(argv[++i] ?? "");
    else if (a === "--dist") opts.dist = resolve(argv[++i] ?? "");
    else if (a === "--port") opts.port = Number(argv[++i]);
    else if (a === "--help" || a === "-h") {
      process.stdout.write(
        "usage: serve [--headless PATH] [--dist DIR] [--port N] [-- HEADLESS ARGS...]\n",
      );
      process.exit(0);
    } else {
      process.stderr.write(`serve: unknown option ${a}\n`);
      process.exit(2);
    }
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) {
    process.stderr.write("serve: --port must be a number from 0 to 65535\n");
    process.exit(2);
  }
  return opts;
}

const MIME = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".json": "application/json",
};

export function contentSecurityPolicy(ipcOrigin) {
  return (
    "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'; " +
    `img-src 'self' data:; connect-src 'self' ipc: ${ipcOrigin}`
  );
}

// The key is compared by digest, so the comparison takes the same time
// whatever the length or content of what a client sent.
const digest = (text) => createHash("sha256").update(text, "utf8").digest();

function keyChecker(key) {
  const expected = digest(key);
  return (given) => typeof given === "string" && timingSafeEqual(digest(given), expected);
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  if (opts.dist === undefined) {
    opts.dist = defaultDist();
    if (opts.dist === null) {
      process.stderr.write(
        `serve: no built page in ${DIST_FOLDERS.join(", ")} (run npm run build, or build the CMake target quorvel_ui)\n`,
      );
      process.exit(1);
    }
  } else if (!existsSync(join(opts.dist, "index.html"))) {
    process.stderr.write(`serve: no built page in ${opts.dist} (run npm run build)\n`);
    process.exit(1);
  }
  if (!existsSync(opts.headless)) {
    process.stderr.write(`serve: no back end at ${opts.headless}\n`);
    process.exit(1);
  }

  const child = spawn(opts.headless, opts.childArgs, { stdio: ["pipe", "pipe", "inherit"] });
  let stopping = false;
  child.on("error", (err) => {
    process.stderr.write(`serve: cannot start ${opts.headless}: ${err.message}\n`);
    process.exit(1);
  });

  const clients = new Set();
  // The child's ids are ours; each page's own ids are mapped back on answer.
  const routes = new Map();
  let nextChildId = 1;
  const toChild = (record) => {
    if (!child.stdin.writable) return false;
    child.stdin.write(JSON.stringify(record) + "\n");
    return true;
  };
  const broadcast = (record) => {
    const text = JSON.stringify(record);
    for (const ws of clients) if (ws.readyState === ws.OPEN) ws.send(text);
  };

  createInterface({ input: child.stdout }).on("line", (line) => {
    let msg;
    try {
      msg = JSON.parse(line);
    } catch {
      process.stderr.write(`serve: back end wrote a line that is not JSON\n`);
      return;
    }
    if (typeof msg.id === "number") {
      const route = routes.get(msg.id);
      if (!route) return;
      routes.delete(msg.id);
      const answer = "error" in msg ? { id: route.id, error: msg.error } : { id: route.id, ok: msg.ok ?? null };
      if (route.ws.readyState === route.ws.OPEN) route.ws.send(JSON.stringify(answer));
    } else if (typeof msg.event === "string") {
      broadcast({ event: msg.event, payload: msg.payload ?? null });
    }
  });

  const key = randomBytes(32).toString("base64url");
  const keyMatches = keyChecker(key);
  // Set once the port is bound. A browser that reached this port under any
  // other name (a rebound DNS name, for one) is not served: the page and the
  // socket answer only to the address serve printed.
  let boundHost = null;
  const root = normalize(opts.dist + sep);
  let ipcOrigin = "";
  const server = createServer((req, res) => {
    if (boundHost === null || req.headers.host !== boundHost) {
      res.writeHead(421, { "Content-Type": "text/plain" }).end("wrong host");
      return;
    }
    const url = new URL(req.url ?? "/", "http://localhost");
    let path;
    try {
      path = decodeURIComponent(url.pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith("/")) path += "index.html";
    const file = normalize(join(root, path));
    if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
      return;
    }
    res.writeHead(200, {
      "Content-Type": MIME[extname(file)] ?? "application/octet-stream",
      "Content-Security-Policy": contentSecurityPolicy(ipcOrigin),
      "Cache-Control": "no-store",
      "X-Content-Type-Options": "nosniff",
    });
    createReadStream(file).pipe(res);
  });

  const wss = new WebSocketServer({ noServer: true });
  // Only the page served here, opened from the printed URL, may drive the
  // back end: the right address, the page's own origin and this run's key.
  const mayConnect = (req) => {
    let url;
    try {
      url = new URL(req.url ?? "/", "http://127.0.0.1");
    } catch {
      return false;
    }
    return (
      url.pathname === "/ipc" &&
      boundHost !== null &&
      req.headers.host === boundHost &&
      req.headers.origin === `http://${boundHost}` &&
      keyMatches(url.searchParams.get("key"))
    );
  };
  server.on("upgrade", (req, socket, head) => {
    socket.on("error", () => socket.destroy());
    if (!mayConnect(req)) {
      socket.end("HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => wss.emit("connection", ws));
  });

  wss.on("connection", (ws) => {
    clients.add(ws);
    ws.on("close", () => clients.delete(ws));
    ws.on("message", (data) => {
      let msg;
      try {
        msg = JSON.parse(String(data));
      } catch {
        return;
      }
      if (typeof msg.id === "number" && typeof msg.command === "string") {
        const childId = nextChildId++;
        routes.set(childId, { ws, id: msg.id });
        const args = msg.args && typeof msg.args === "object" ? msg.args : {};
        if (!toChild({ id: childId, command: msg.command, args })) {
          routes.delete(childId);
          ws.send(JSON.stringify({ id: msg.id, error: "The back end has stopped" }));
        }
      } else if (typeof msg.clipboard === "string") {
        // The page's copy lands in the same clipboard the back end reads.
        toChild({ clipboard: msg.clipboard });
        process.stdout.write(JSON.stringify({ clipboard: msg.clipboard }) + "\n");
      } else if (typeof msg.open === "string") {
        process.stdout.write(JSON.stringify({ open: msg.open }) + "\n");
      }
    });
  });

  const stop = (code) => {
    if (stopping) return;
    stopping = true;
    for (const ws of clients) ws.close();
    wss.close();
    server.close();
    if (child.exitCode === null && child.signalCode === null) {
      child.once("exit", (c) => process.exit(code ?? (c === 0 ? 0 : 1)));
      child.stdin.end();
    } else process.exit(code ?? 0);
  };

  child.on("exit", (code, signal) => {
    if (stopping) return;
    process.stderr.write(`serve: back end stopped (${signal ?? `exit ${code}`})\n`);
    stopping = true;
    server.close();
    process.exit(1);
  });

  server.listen(opts.port, "127.0.0.1", () => {
    const { port } = server.address();
    // A browser leaves the default port out of Host and Origin.
    boundHost = port === 80 ? "127.0.0.1" : `127.0.0.1:${port}`;
    ipcOrigin = `ws://${boundHost}`;
    process.stdout.write(`http://${boundHost}/#key=${key}\n`);
    process.stderr.write(`serve: serving the page in ${opts.dist}\n`);

    createInterface({ input: process.stdin })
      .on("line", (line) => {
        if (line.trim() === "") return;
        let msg;
        try {
          msg = JSON.parse(line);
        } catch {
          process.stderr.write("serve: input line is not JSON\n");
          return;
        }
        toChild(msg);
        if (Array.isArray(msg.drop)) {
          broadcast({ drag: { type: "enter" } });
          broadcast({ drag: { type: "drop", paths: msg.drop.map(String) } });
        }
      })
      .on("close", () => stop());
  });
  process.on("SIGTERM", () => stop(0));
  process.on("SIGINT", () => stop(0));
}

main();
