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
    else {
      const scheme = location.protocol === "https:" ? "wss:" : "ws:";
      current = new BrowserHost(`${scheme}//${location.host}/ipc`);
    }
  }
  return current;
}

/** Tests install their own host before anything calls the back end. */
export function setHost(next: Host | null): void {
  current = next;
}

export type { Host, DragEvent, EventName } from "./host";
