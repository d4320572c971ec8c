// Bridge to the desktop program's web view (WebKit script-message handler
// "quorvel" registered with replies). Every message is a JSON text:
//   {"kind":"invoke","command":NAME,"args":{...}}  reply {"ok":RESULT} | {"error":TEXT}
//   {"kind":"clipboard","text":TEXT}               reply {"ok":null}  | {"error":TEXT}
//   {"kind":"open","url":URL}                      reply {"ok":null}  | {"error":TEXT}
// The program calls back into the page through window.__quorvelHost:
//   emit(NAME, PAYLOAD)            a broadcast event
//   drag({type:"enter"|"over"|"leave"}) / drag({type:"drop",paths:[...]})
import { EventHub, Listeners, rejectionText } from "./host";
import type { DragEvent, EventName, Host, Unsubscribe } from "./host";

interface ReplyingHandler {
  postMessage(message: string): Promise<unknown>;
}

interface WebKitWindow {
  webkit?: { messageHandlers?: Record<string, ReplyingHandler | undefined> };
  __quorvelHost?: {
    emit(event: string, payload: unknown): void;
    drag(event: DragEvent): void;
  };
}

export const DESKTOP_HANDLER = "quorvel";

export function desktopHandler(win: unknown = globalThis): ReplyingHandler | undefined {
  return (win as WebKitWindow).webkit?.messageHandlers?.[DESKTOP_HANDLER];
}

export class DesktopHost implements Host {
  private readonly events = new EventHub();
  private readonly drags = new Listeners<DragEvent>();

  constructor(
    private readonly handler: ReplyingHandler,
    win: unknown = globalThis,
  ) {
    (win as WebKitWindow).__quorvelHost = {
      emit: (event, payload) => this.events.emit(event, payload ?? null),
      drag: (event) => this.drags.emit(event),
    };
  }

  private async send(message: Record<string, unknown>): Promise<unknown> {
    let raw: unknown;
    try {
      raw = await this.handler.postMessage(JSON.stringify(message));
    } catch (reason) {
      throw rejectionText(reason);
    }
    const reply = (typeof raw === "string" ? JSON.parse(raw) : raw) as {
      ok?: unknown;
      error?: unknown;
    };
    if (reply && typeof reply === "object" && "error" in reply) throw rejectionText(reply.error);
    return reply?.ok ?? null;
  }

  invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    return this.send({ kind: "invoke", command, args });
  }

  listen(event: EventName, handler: (payload: unknown) => void): Unsubscribe {
    return this.events.listen(event, handler);
  }

  async writeClipboardText(text: string): Promise<void> {
    await this.send({ kind: "clipboard", text });
  }

  async openUrl(url: string): Promise<void> {
    await this.send({ kind: "open", url });
  }

  onDrag(handler: (event: DragEvent) => void): Unsubscribe {
    return this.drags.add(handler);
  }
}
