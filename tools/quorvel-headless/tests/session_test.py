#!/usr/bin/env python3
"""Drives quorvel-headless through whole sessions from scripts.

usage: session_test.py QUORVEL_HEADLESS
"""
import os
import zipfile
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_session import FAILURES, Session, check  # noqa: E402
from make_pdf import letter_pdf  # noqa: E402

HEADLESS = sys.argv[1]


def open_session(data_dir):
    return Session(HEADLESS, data_dir)


def stages(events):
    return [e["payload"]["stage"] for e in events if e["event"] == "scrub-progress"]


def ai_safe_text_session(data_dir):
    s = open_session(data_dir)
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


def lines_that_do_not_read(data_dir):
    s = open_session(data_dir)
    # What JSON.stringify writes for a text cut inside a surrogate pair: the
    # lone halves are read as U+FFFD, a whole pair and an escaped backslash
    # as what they are.
    s.send_raw(br'{"id":"cut","command":"scrub_text","args":{"req":{"text":"abc \ud800 def \uDC00 \ud83d\ude00 \\ud800"}}}')
    r = s.answer_to("cut")
    check(r.get("ok", {}).get("originalText") == "abc \ufffd def \ufffd \U0001f600 \\ud800",
          f"lone surrogates are read as U+FFFD: {r}")
    unreadable = [
        (b'{"id":11,"command":"scrub_text","args":{"req":{"text":"cut short', 11),
        (b'{"command":"scrub_text","args":{"req":{"text":"\\q \\"}"}},"id":12}', 12),
        (b'{"id":13,"command":"scrub_text","args":{"req":{"text":"\xff\xfe"}}}', 13),
        (b'{"id":"s-14","command":"list_packs","args":' + b"[" * 600 + b"]" * 600 + b"}", "s-14"),
        (b'{"args":{"id":1,"text":"\\x"},"id" : 15,"command":"scrub_text"}', 15),
        (b'{"id":16,"command":"list_packs"} trailing', 16),
    ]
    for line, id_ in unreadable:
        s.send_raw(line)
        answer = s.answer_to(id_)
        check(answer.get("error", "").startswith("The request could not be read: "),
              f"an unreadable line with id {id_!r} is answered with an error: {answer}")
        check("cut short" not in answer.get("error", ""), "the error does not quote the line")
    s.send({"id": 17})
    check(s.answer_to(17).get("error") == "command must be a string", "an id without a command is answered")
    s.send_raw(b'{"command":"scrub_text", "args": oops}')
    check(isinstance(s.ok("list_packs"), list), "a line without an id is passed over and the next one runs")
    check(s.close() == 0, "exit status 0")


def shell_inputs(data_dir):
    s = open_session(data_dir)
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


def redacted_export(s):
    """The redacted export's result."""
    message = s.call("export_redacted_pdf")
    check("ok" in message, f"export_redacted_pdf failed: {message.get('error')}")
    return message.get("ok")


def share_safe_pdf_session(data_dir, work):
    pdf = os.path.join(work, "Intake form.pdf")
    with open(pdf, "wb") as f:
        f.write(letter_pdf(["Patient: Jan Peeters", "Mail jan.peeters@example.be", "IBAN BE71 0961 2345 6769",
                            "Consultation for chest pain, follow-up in two weeks."]))
    s = open_session(data_dir)
    denied = s.call("scrub_file", {"path": pdf})
    check(denied.get("error", "").startswith("Access denied"), "a path that was never approved is refused")
    s.send({"drop": [pdf]})
    r = s.ok("scrub_file", {"path": pdf})
    check(stages(s.events) == ["extracting_pdf", "pdf_extracted", "scrubbing", "done"], f"file stages {stages(s.events)}")
    check(r["stats"]["pageCount"] == 1, "the PDF's page count")
    clean = r["cleanText"]
    check("[EMAIL_1]" in clean and "jan.peeters@example.be" not in clean, "the PDF's e-mail is replaced")
    iban = next(sp for sp in r["spans"] if sp["kind"] == "IBAN")
    s.ok("toggle_span", {"spanId": iban["id"]})
    s.ok("toggle_span", {"spanId": iban["id"]})
    start = r["originalText"].index("Jan Peeters")
    added = s.ok("add_manual_span", {"req": {"startUtf16": start, "endUtf16": start + 11, "kind": "PATIENT_NAME",
                                             "applyToMatches": True}})
    clean = added["cleanText"]
    check("[PATIENT]" in clean and "Peeters" not in clean, "the name added by hand is replaced")
    restored = s.ok("restore_response", {"responseText": "Please mail [EMAIL_1] today."})
    check(restored["restoredText"] == "Please mail jan.peeters@example.be today.", "restore in a PDF session")

    out_pdf = os.path.join(work, "out", "redacted.pdf")
    os.makedirs(os.path.dirname(out_pdf))
    s.send({"dialog": "save", "answer": pdf})
    refused = s.call("export_redacted_pdf")
    check(refused.get("error", "").startswith("Refusing to overwrite"), "the source PDF is never overwritten")
    s.send({"dialog": "save", "answer": out_pdf})
    exported = redacted_export(s)
    check(exported["audit"]["passed"] is True, "the redacted PDF passes its audit")
    check(exported["bytesWritten"] == os.path.getsize(out_pdf), "bytesWritten is the file's size")
    data = open(out_pdf, "rb").read()
    check(data.startswith(b"%PDF-") and b"Peeters" not in data and b"example.be" not in data,
          "nothing of the redacted terms is in the file")
    out_docx = os.path.join(work, "out", "clean.docx")
    s.send({"dialog": "save", "answer": out_docx})
    s.ok("export_clean_docx")
    with zipfile.ZipFile(out_docx) as z:
        document = z.read("word/document.xml").decode("utf-8")
    check("[EMAIL_1]" in document and "example.be" not in document, "the DOCX holds the clean text")
    out_txt = os.path.join(work, "out", "clean.txt")
    s.send({"dialog": "save", "answer": out_txt})
    check(s.ok("export_clean_text_file") == len(clean.encode("utf-8")), "text export size")
    check(open(out_txt, encoding="utf-8").read() == clean, "the text file is the clean text")

    # A pasted-text session has no stored PDF: the redacted export is the
    # clean-text PDF, and it too passes its audit.
    s.ok("scrub_text", {"req": {"text": "Mail an@example.org about JD."}})
    out_text_pdf = os.path.join(work, "out", "text.pdf")
    s.send({"dialog": "save", "answer": out_text_pdf})
    text_export = redacted_export(s)
    check(text_export["audit"]["passed"] is True, "the clean-text redacted PDF passes its audit")

    s.ok("clear_memory")
    again = s.call("scrub_file", {"path": pdf})
    check(again.get("error", "").startswith("Access denied"), "a wipe forgets the approval")
    check(s.close() == 0, "exit status 0")


def inputs_that_are_not_files(tmp):
    """A settings file, or dropped files, that are not ordinary files: start-up
    and every command still answer, and the end of input still wipes."""
    for name, make in [("fifo", lambda p: os.mkfifo(p)), ("zero", lambda p: os.symlink("/dev/zero", p))]:
        data_dir = os.path.join(tmp, "settings-" + name)
        os.makedirs(data_dir)
        make(os.path.join(data_dir, "settings.json"))
        s = open_session(data_dir)
        status = s.ok("get_app_status")
        check(status is not None and status["settings"]["language"] == "en",
              f"settings.json as a {name}: the default settings")
        check(s.close() == 0, f"settings.json as a {name}: exit status 0")

    s = open_session(os.path.join(tmp, "d"))
    pipe = os.path.join(tmp, "pipe.txt")
    huge = os.path.join(tmp, "huge.log")
    os.mkfifo(pipe)
    with open(huge, "wb") as f:
        f.truncate(3 << 30)
    s.send({"drop": [pipe, huge]})
    check(s.call("scrub_file", {"path": pipe}).get("error") == "I/O error: not a regular file",
          "a FIFO dropped as pipe.txt is refused at once")
    check(s.call("scrub_file", {"path": huge}).get("error") == "file too large (more than 256 MiB)",
          "a 3 GiB sparse log is refused without being read")
    s.ok("scrub_text", {"req": {"text": "Mail an@example.org"}})
    check(s.close() == 0, "exit status 0 after refused inputs")
    check(any(e["event"] == "vault-cleared" for e in s.events), "end of input wiped the session")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        ai_safe_text_session(os.path.join(tmp, "a"))
        shell_inputs(os.path.join(tmp, "b"))
        lines_that_do_not_read(os.path.join(tmp, "d"))
        share_safe_pdf_session(os.path.join(tmp, "c"), tmp)
        inputs_that_are_not_files(tmp)
    help_text = subprocess.run([HEADLESS, "--help"], capture_output=True, text=True)
    check(help_text.returncode == 0 and '{"dialog":KIND' in help_text.stdout, "--help describes the protocol")
    if FAILURES:
        sys.exit(1)
    print("headless sessions passed")


if __name__ == "__main__":
    main()
