#!/usr/bin/env node
// A stand-in for quorvel-headless that speaks its JSON-lines protocol, for
// testing the developer server without the real back end.
import { createInterface } from "node:readline";

const out = (record) => process.stdout.write(JSON.stringify(record) + "\n");

createInterface({ input: process.stdin })
  .on("line", async (line) => {
    const msg = JSON.parse(line);
    if (Array.isArray(msg.drop)) {
      out({ event: "fake-dropped", payload: msg.drop });
      return;
    }
    if (typeof msg.clipboard === "string") {
      out({ event: "fake-clipboard", payload: msg.clipboard });
      return;
    }
    if (typeof msg.id !== "number") return;
    switch (msg.command) {
      case "get_app_status":
        out({ id: msg.id, ok: { echo: msg.args } });
        break;
      case "slow":
        // Answers after the next command, so answers arrive out of order.
        setTimeout(() => out({ id: msg.id, ok: "slow" }), 100);
        break;
      case "scrub_text":
        out({ event: "scrub-progress", payload: { stage: "scrubbing", pageCount: null, ocrUsed: null } });
        out({ id: msg.id, ok: { text: msg.args.req.text } });
        break;
      default:
        out({ id: msg.id, error: `Command ${msg.command} not found` });
    }
  })
  .on("close", () => {
    process.stderr.write("fake-headless: closed\n");
    process.exit(0);
  });
