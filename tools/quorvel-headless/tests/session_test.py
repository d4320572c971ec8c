#!/usr/bin/env python3
"""Drives quorvel-headless through whole sessions from scripts.

usage: session_test.py QUORVEL_HEADLESS SAMPLES_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

HEADLESS = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what, file=sys.stderr)


class Session:
    """One headless process; send() writes a line, reply() waits for an answer."""

    def __init__(self, data_dir):
        self.proc = subprocess.Popen([HEADLESS, "--data-dir", data_dir], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.events = []
        self.next_id = 0

    def send(self, message):
        self.proc.stdin.write(json.dumps(message) + "\n")
        self.proc.stdin.flush()

    def call(self, command, args=None):
        self.next_id += 1
        self.send({"id": self.next_id, "command": command, "args": args or {}})
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError(f"quorvel-headless ended while waiting for {command}")
            message = json.loads(line)
            if "event" in message:
                self.events.append(message)
            elif message.get("id") == self.next_id:
                return message

    def ok(self, command, args=None):
        message = self.call(command, args)
        check("ok" in message, f"{command} failed: {message.get('error')}")
        return message.get("ok")

    def close(self):
        self.proc.stdin.close()
        rest = [json.loads(line) for line in self.proc.stdout.read().splitlines() if line.strip()]
        self.events.extend(m for m in rest if "event" in m)
        return self.proc.wait(timeout=60)


def stages(events):
    return [e["payload"]["stage"] for e in events if e["event"] == "scrub-progress"]


def ai_safe_text_session(data_dir):
    s = Session(data_dir)
    text = "Patient: Jan Peeters\nMail jan.peeters@example.be, IBAN BE71 0961 2345 6769\n"
    r = s.ok("scrub_text", {"req": {"text": text}})
    check(stages(s.events) == ["scrubbing", "done"], f"progress stages {stages(s.events)}")
    check("[EMAIL_1]" in r["cleanText"] and "[IBAN_1]" in r["cleanText"], "numbered placeholders in the clean text")
    check(r["stats"]["pageCount"] is None and r["stats"]["ocrUsed"] is False, "text scrub stats")
    email = next(sp for sp in r["spans"] if sp["kind"] == "EMAIL")
    off = s.ok("toggle_span", {"spanId": email["id"]})
    check("jan.peeters@example.be" in off["cleanText"], "a span switched off stands unreplaced")
    s.ok("toggle_span", {"spanId": email["id"]})
    start = text.index("Jan Peeters")
    added = s.ok("add_manual_span", {"req": {"startUtf16": start, "endUtf16": start + 11, "kind": "PERSON_NAME"}})
    check("[PERSON]" in added["cleanText"], "a span added by hand carries the kind's tag")
    restored = s.ok("restore_response", {"responseText": "Write to [EMAIL_1] about [PERSON] and [NOPE_9]."})
    check("jan.peeters@example.be" in restored["restoredText"], "restore puts the original back")
    check([u["placeholder"] for u in restored["unknownPlaceholders"]] == ["[PERSON]", "[NOPE_9]"],
          f"unknown placeholders {restored['unknownPlaceholders']}")
    check(s.ok("clear_memory") is True, "clear_memory answers true")
    check(s.ok("get_vault_entries") == [], "the vault is empty after clear_memory")
    check(s.close() == 0, "exit status 0 at the end of input")
    check(any(e["event"] == "vault-cleared" for e in s.events), "vault-cleared was sent")


def shell_inputs(data_dir):
    s = Session(data_dir)
    s.send({"hotkey": True})
    s.send({"clipboard": "  Mail an@example.org  "})
    r = s.ok("scrub_clipboard")
    check(r["spans"][0]["startUtf16"] == 7, "clipboard blanks are kept, offsets count them")
    check(any(e["event"] == "hotkey-triggered" for e in s.events), "hotkey-triggered was sent")
    s.send({"dialog": "open", "answer": None})
    check(s.ok("pick_input_file") is None, "a cancelled open dialog answers null")
    s.send({"tray": "quit"})
    check(s.close() == 0, "the tray's quit item ends with status 0")
    check(sum(e["event"] == "vault-cleared" for e in s.events) == 1, "quit wipes the open session once")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        ai_safe_text_session(os.path.join(tmp, "a"))
        shell_inputs(os.path.join(tmp, "b"))
    help_text = subprocess.run([HEADLESS, "--help"], capture_output=True, text=True)
    check(help_text.returncode == 0 and '{"dialog":KIND' in help_text.stdout, "--help describes the protocol")
    if FAILURES:
        sys.exit(1)
    print("headless sessions passed")


if __name__ == "__main__":
    main()
