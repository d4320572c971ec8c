// Picks the host the page runs in: the desktop web view when its message
// handler is there, otherwise the developer server's WebSocket.
import { BrowserHost } from "./browser";
import { DesktopHost, desktopHandler } from "./desktop";
import type { Host } from "./host";

let current: Host | null = null;

export function host(): Host {
  if (!current) {
    const handler = desktopHandler();
    if (handler) current = new DesktopHost(handler);
    else current = new BrowserHost(bridgeSocketUrl(location));
  }
  return current;
}

/**
 * The developer server's socket for a page opened from the URL it printed:
 * the page's own origin, path "/ipc", and the run's key from the URL's
 * fragment ("#key=..."), without which the server refuses the socket.
 */
export function bridgeSocketUrl(page: Pick<Location, "protocol" | "host" | "hash">): string {
  const scheme = page.protocol === "https:" ? "wss:" : "ws:";
  const key = new URLSearchParams(page.hash.replace(/^#/, "")).get("key");
  return `${scheme}//${page.host}/ipc` + (key === null ? "" : `?key=${encodeURIComponent(key)}`);
}

/** Tests install their own host before anything calls the back end. */
export function setHost(next: Host | null): void {
  current = next;
}

export type { Host, DragEvent, EventName } from "./host";
