// An in-memory host for unit tests: scripted command answers, recorded calls,
// events and drags sent by the test.
import { EventHub, Listeners } from "./host";
import type { DragEvent, EventName, Host, Unsubscribe } from "./host";

export type FakeAnswer = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface FakeCall {
  command: string;
  args: Record<string, unknown>;
}

export class FakeHost implements Host {
  readonly calls: FakeCall[] = [];
  readonly clipboard: string[] = [];
  readonly openedUrls: string[] = [];
  private readonly answers = new Map<string, FakeAnswer>();
  private readonly events = new EventHub();
  private readonly drags = new Listeners<DragEvent>();

  /** Answers the command with the function's value; a thrown value rejects. */
  on(command: string, answer: FakeAnswer): this {
    this.answers.set(command, answer);
    return this;
  }

  async invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    // What crosses the real bridges is JSON: undefined keys vanish.
    const sent = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    this.calls.push({ command, args: sent });
    const answer = this.answers.get(command);
    if (!answer) throw `Command ${command} not found`;
    return await answer(sent);
  }

  callsOf(command: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.command === command).map((c) => c.args);
  }

  listen(event: EventName, handler: (payload: unknown) => void): Unsubscribe {
    return this.events.listen(event, handler);
  }

  emit(event: EventName, payload: unknown = null): void {
    this.events.emit(event, payload);
  }

  async writeClipboardText(text: string): Promise<void> {
    this.clipboard.push(text);
  }

  async openUrl(url: string): Promise<void> {
    this.openedUrls.push(url);
  }

  onDrag(handler: (event: DragEvent) => void): Unsubscribe {
    return this.drags.add(handler);
  }

  drag(event: DragEvent): void {
    this.drags.emit(event);
  }
}
