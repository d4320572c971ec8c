"""The desktop program's redacted export and `quorvel-doc redact` are one
export: the same PDF, scrubbed with the same pack and preset, comes out of
both as the same bytes with the same audit report, or is refused by both
for the same findings.

usage: check_same_export.py QUORVEL_DOC QUORVEL_HEADLESS MAKE_LETTER"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "quorvel-headless", "tests"))
from headless_session import FAILURES, Session, check  # noqa: E402
from make_pdf import letter_pdf  # noqa: E402

doc_tool, headless, make_letter = sys.argv[1], sys.argv[2], sys.argv[3]


def shifted_letter_pdf(lines):
    """A one-page letter in Helvetica whose /ToUnicode map shifts every
    letter by 13 and every digit by 1: the page shows the letter, its text
    layer reads nonsense, so the scrub sees no identifier in it."""
    def shifted(c):
        if "a" <= c <= "z":
            return chr((ord(c) - 97 + 13) % 26 + 97)
        if "A" <= c <= "Z":
            return chr((ord(c) - 65 + 13) % 26 + 65)
        if "0" <= c <= "9":
            return chr((ord(c) - 48 + 1) % 10 + 48)
        return c

    pairs = "".join(f"<{ord(c):02X}> <{ord(shifted(c)):04X}>\n" for c in map(chr, range(32, 127)))
    cmap = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "/CMapName /Shifted def /CMapType 2 def\n"
            "1 begincodespacerange <00> <FF> endcodespacerange\n"
            f"95 beginbfchar\n{pairs}endbfchar\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end\n").encode()
    return letter_pdf(lines, to_unicode=cmap)


def app_export(data_dir, pdf, out_pdf):
    """Scrubs PDF in the desktop program's back end with the medical pack and
    its be-gp preset, then asks for the redacted export to OUT_PDF."""
    s = Session(headless, data_dir, time_limit=None)
    chosen = s.call("update_pack_selection", {"primaryPack": "medical", "activePreset": "be-gp", "autoMode": False})
    check("ok" in chosen, f"pack selection: {chosen}")
    s.send({"drop": [pdf]})
    scrubbed = s.call("scrub_file", {"path": pdf})
    check("ok" in scrubbed, f"scrub_file: {scrubbed.get('error')}")
    s.send({"dialog": "save", "answer": out_pdf})
    exported = s.call("export_redacted_pdf")
    s.close(timeout=120)
    return exported


def same_export(work, name, pdf_bytes):
    pdf = os.path.join(work, name + ".pdf")
    with open(pdf, "wb") as f:
        f.write(pdf_bytes)
    folder = os.path.join(work, name)
    os.mkdir(folder)
    app_pdf = os.path.join(folder, "app.pdf")
    tool_pdf = os.path.join(folder, "tool.pdf")
    data_dir = os.path.join(work, name + "-data")
    os.mkdir(data_dir)

    app = app_export(data_dir, pdf, app_pdf)
    tool = subprocess.run([doc_tool, "redact", pdf, tool_pdf, "--pack", "medical", "--preset", "be-gp"],
                          capture_output=True, text=True)
    if "ok" in app:
        check(tool.returncode == 0, f"{name}: the app wrote its export, the tool refused: {tool.stderr}")
        if tool.returncode == 0:
            check(open(app_pdf, "rb").read() == open(tool_pdf, "rb").read(), f"{name}: the two PDFs differ")
            check(json.loads(tool.stdout)["audit"] == app["ok"]["audit"], f"{name}: the two audit reports differ")
        return "written"
    error = app.get("error", "")
    check(error.startswith("Post-export leak audit failed: "), f"{name}: the app failed otherwise: {error}")
    check(tool.returncode == 1, f"{name}: the app refused its export, the tool did not: {tool.stdout}")
    details = error[len("Post-export leak audit failed: "):].split("; ")
    check(f"leak audit failed with {len(details)} finding(s)" in tool.stderr,
          f"{name}: the tool's refusal {tool.stderr!r} against the app's {details}")
    check(os.listdir(folder) == [], f"{name}: a refused export left {os.listdir(folder)}")
    return details


with tempfile.TemporaryDirectory() as work:
    letter = os.path.join(work, "made.pdf")
    subprocess.run([make_letter, letter], check=True)
    check(same_export(work, "letter", open(letter, "rb").read()) == "written", "the letter is exported by both")

    # The scrub reads nonsense and burns in nothing; the audit's recognition
    # of the final page reads the national number that the rule pass finds.
    # Either both refuse, naming it without its digits, or (once extraction
    # reads such a page from its pixels) both write the same redacted PDF.
    shifted = shifted_letter_pdf(["Centre Hospitalier Universitaire Saint-Luc", "NISS : 85.07.30-033.28",
                                  "Consultation pour une douleur thoracique, controle dans deux semaines."])
    outcome = same_export(work, "shifted", shifted)
    print("shifted letter:", outcome)
    if outcome != "written":
        check("Detected NISS readable on page 1" in outcome, f"the refusal names the national number: {outcome}")
        check(not any("85" in d or "033" in d for d in outcome), f"no finding quotes the number: {outcome}")

if FAILURES:
    sys.exit(1)
print("ok")
