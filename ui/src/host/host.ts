// The page's one way out: named commands, broadcast events, the clipboard,
// opening links and the window's file drags. The desktop program, the test
// server and the unit tests each provide an implementation.

export type EventName =
  | "scrub-progress"
  | "vault-cleared"
  | "hotkey-triggered"
  | "model-download-progress";

export type DragEvent =
  | { type: "enter" | "over" | "leave" }
  | { type: "drop"; paths: string[] };

export type Unsubscribe = () => void;

export interface Host {
  /** Runs a named command; rejects with the back end's error text. */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: EventName, handler: (payload: unknown) => void): Unsubscribe;
  writeClipboardText(text: string): Promise<void>;
  openUrl(url: string): Promise<void>;
  onDrag(handler: (event: DragEvent) => void): Unsubscribe;
}

/** The text of a rejection, whatever shape it arrived in. */
export function rejectionText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason === null || reason === undefined) return "";
  try {
    return JSON.stringify(reason);
  } catch {
    return String(reason);
  }
}

/** Listener lists shared by the bridges. */
export class Listeners<T> {
  private readonly handlers = new Set<(value: T) => void>();

  add(handler: (value: T) => void): Unsubscribe {
    this.handlers.add(handler);
    return () => {
      this.handlers.delete(handler);
    };
  }

  emit(value: T): void {
    for (const handler of [...this.handlers]) handler(value);
  }
}

export class EventHub {
  private readonly byName = new Map<string, Listeners<unknown>>();

  listen(event: string, handler: (payload: unknown) => void): Unsubscribe {
    let list = this.byName.get(event);
    if (!list) {
      list = new Listeners<unknown>();
      this.byName.set(event, list);
    }
    return list.add(handler);
  }

  emit(event: string, payload: unknown): void {
    this.byName.get(event)?.emit(payload);
  }
}
