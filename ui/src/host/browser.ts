// Bridge over a WebSocket on the page's own origin ("/ipc"), spoken by the
// developer server (npm run serve). Messages are JSON texts:
//   page → server  {"id":N,"command":NAME,"args":{...}} | {"clipboard":TEXT} | {"open":URL}
//   server → page  {"id":N,"ok":RESULT} | {"id":N,"error":TEXT}
//                  {"event":NAME,"payload":P} | {"drag":{"type":...,"paths":[...]}}
// File drags that start in the browser itself carry no paths; the server
// sends drops with the paths its test driver gave it.
import { EventHub, Listeners } from "./host";
import type { DragEvent, EventName, Host, Unsubscribe } from "./host";

export const CONNECTION_LOST = "Connection to the back end was lost";

interface Pending {
  resolve(value: unknown): void;
  reject(reason: string): void;
}

export class BrowserHost implements Host {
  private readonly socket: WebSocket;
  private readonly opened: Promise<void>;
  private readonly pending = new Map<number, Pending>();
  private readonly events = new EventHub();
  private readonly drags = new Listeners<DragEvent>();
  private nextId = 1;
  private closed = false;

  constructor(url: string) {
    this.socket = new WebSocket(url);
    this.opened = new Promise((resolve, reject) => {
      this.socket.addEventListener("open", () => resolve());
      this.socket.addEventListener("error", () => reject(CONNECTION_LOST));
    });
    this.opened.catch(() => undefined);
    this.socket.addEventListener("message", (event) => this.receive(String(event.data)));
    this.socket.addEventListener("close", () => {
      this.closed = true;
      for (const call of this.pending.values()) call.reject(CONNECTION_LOST);
      this.pending.clear();
    });
  }

  private receive(text: string): void {
    let message: Record<string, unknown>;
    try {
      message = JSON.parse(text) as Record<string, unknown>;
    } catch {
      return;
    }
    if (typeof message.id === "number") {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if ("error" in message) call.reject(String(message.error));
      else call.resolve(message.ok ?? null);
    } else if (typeof message.event === "string") {
      this.events.emit(message.event, message.payload ?? null);
    } else if (message.drag && typeof message.drag === "object") {
      this.drags.emit(message.drag as DragEvent);
    }
  }

  private async post(message: Record<string, unknown>): Promise<void> {
    await this.opened;
    if (this.closed) throw CONNECTION_LOST;
    this.socket.send(JSON.stringify(message));
  }

  async invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    const id = this.nextId++;
    const answer = new Promise<unknown>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
    });
    try {
      await this.post({ id, command, args });
    } catch (reason) {
      this.pending.delete(id);
      throw reason;
    }
    return answer;
  }

  listen(event: EventName, handler: (payload: unknown) => void): Unsubscribe {
    return this.events.listen(event, handler);
  }

  writeClipboardText(text: string): Promise<void> {
    return this.post({ clipboard: text });
  }

  openUrl(url: string): Promise<void> {
    return this.post({ open: url });
  }

  onDrag(handler: (event: DragEvent) => void): Unsubscribe {
    return this.drags.add(handler);
  }
}
