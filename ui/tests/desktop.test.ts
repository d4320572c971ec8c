import { describe, expect, it } from "vitest";
import { DesktopHost } from "../src/host/desktop";

function handler(reply: (msg: Record<string, unknown>) => unknown) {
  const sent: Record<string, unknown>[] = [];
  return {
    sent,
    postMessage: async (text: string) => {
      const msg = JSON.parse(text) as Record<string, unknown>;
      sent.push(msg);
      return reply(msg);
    },
  };
}

describe("desktop bridge", () => {
  it("sends JSON messages and reads ok and error replies", async () => {
    const h = handler((m) =>
      m.command === "bad" ? JSON.stringify({ error: "invalid args `req` for command `bad`: x" }) : JSON.stringify({ ok: { n: 1 } }),
    );
    const win = {};
    const host = new DesktopHost(h, win);
    expect(await host.invoke("get_app_status")).toEqual({ n: 1 });
    await expect(host.invoke("bad", { req: 1 })).rejects.toBe("invalid args `req` for command `bad`: x");
    await host.writeClipboardText("t");
    await host.openUrl("https://example.org");
    expect(h.sent).toEqual([
      { kind: "invoke", command: "get_app_status", args: {} },
      { kind: "invoke", command: "bad", args: { req: 1 } },
      { kind: "clipboard", text: "t" },
      { kind: "open", url: "https://example.org" },
    ]);
  });

  it("a rejected message becomes its text; a null result stays null", async () => {
    const host = new DesktopHost(
      handler((m) => {
        if (m.command === "boom") throw new Error("Command boom not found");
        return JSON.stringify({ ok: null });
      }),
      {},
    );
    await expect(host.invoke("boom")).rejects.toBe("Command boom not found");
    expect(await host.invoke("pick_input_file")).toBeNull();
  });

  it("the program's calls into the page reach the listeners", () => {
    const win: { __quorvelHost?: { emit(e: string, p: unknown): void; drag(d: unknown): void } } = {};
    const host = new DesktopHost(handler(() => "{}"), win);
    const got: unknown[] = [];
    const off = host.listen("vault-cleared", (p) => got.push(["cleared", p]));
    host.onDrag((d) => got.push(d));
    win.__quorvelHost!.emit("vault-cleared", undefined);
    win.__quorvelHost!.drag({ type: "drop", paths: ["/a.pdf"] });
    off();
    win.__quorvelHost!.emit("vault-cleared", null);
    expect(got).toEqual([["cleared", null], { type: "drop", paths: ["/a.pdf"] }]);
  });
});
