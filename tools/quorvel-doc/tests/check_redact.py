"""End to end: a letter with a name, a national number and IBANs in native
text, on a scanned page and in a filled form field goes through
`quorvel-doc redact`; the output must pass the audit, have no text layer
(by Poppler's own pdftotext too), read no term under OCR (plain tesseract),
and hold one image per page and no metadata. Failures must leave nothing
at OUT."""
import json
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readback import ocr_pages, readable, run, shows, text_layer  # noqa: E402

doc_tool, make_letter = sys.argv[1], sys.argv[2]
TERMS = ["Marie Dubois", "50.03.12-123.45", "BE71 0961 2345 6769", "BE68 5390 0754 7034"]


def readable_terms(texts, whole_only=False):
    found = []
    for term in TERMS:
        for t in texts:
            hit = shows(term, t) if whole_only else readable(term, t)
            if hit:
                found.append(term)
                break
    return found


with tempfile.TemporaryDirectory() as tmp:
    letter = os.path.join(tmp, "letter.pdf")
    out_pdf = os.path.join(tmp, "out", "redacted.pdf")
    os.mkdir(os.path.dirname(out_pdf))
    assert run([make_letter, letter]).returncode == 0

    # The fixture really shows every term: OCR of the source reads them all.
    before = ocr_pages(letter, tmp)
    assert readable_terms(before, whole_only=True) == TERMS, (readable_terms(before, True), before)

    proc = run([doc_tool, "redact", letter, out_pdf, "--pack", "medical"])
    assert proc.returncode == 0, proc.stderr.decode()
    result = json.loads(proc.stdout)
    assert list(result) == ["terms", "pages", "audit"], list(result)
    assert result["pages"] == 2 and result["terms"] >= len(TERMS), result
    audit = result["audit"]
    assert list(audit) == ["passed", "checkedItems", "findings"]
    assert audit["passed"] is True and audit["findings"] == [] and len(audit["checkedItems"]) == 6, audit
    assert os.listdir(os.path.dirname(out_pdf)) == ["redacted.pdf"]

    # No text layer, by Poppler's own extraction.
    layer = text_layer(out_pdf)
    assert layer.strip(" \n\f") == "", layer

    # One image per page, nothing else in the file.
    images = run(["pdfimages", "-list", out_pdf]).stdout.decode().splitlines()[2:]
    assert sorted(int(line.split()[0]) for line in images) == [1, 2], images
    raw = open(out_pdf, "rb").read()
    for key in (b"/Info", b"/Metadata", b"/Annots", b"/AcroForm", b"/Font", b"/Outlines"):
        assert key not in raw, key
    assert len(re.findall(rb"/Subtype\s*/Image", raw)) == 2

    # OCR of the output reads no term.
    after = ocr_pages(out_pdf, tmp)
    assert readable_terms(after) == [], (readable_terms(after), after)

    # The audit command agrees, and finds the terms in the source.
    terms_file = os.path.join(tmp, "terms.txt")
    with open(terms_file, "w", encoding="utf-8") as f:
        f.write("\n".join(TERMS) + "\n")
    clean = run([doc_tool, "audit", out_pdf, "--terms", terms_file])
    assert clean.returncode == 0, clean.stdout
    leaky = run([doc_tool, "audit", letter, "--terms", terms_file])
    assert leaky.returncode == 3, leaky.returncode
    sources = {f["source"] for f in json.loads(leaky.stdout)["findings"]}
    assert {"pdfium:page_1", "ocr:page_2"} <= sources, sources

    # With a pack it also re-detects, terms or not: the source's identifiers
    # are findings that do not quote them; the redacted output has none.
    detected = run([doc_tool, "audit", letter, "--pack", "medical"])
    assert detected.returncode == 3, (detected.returncode, detected.stderr)
    details = [f["detail"] for f in json.loads(detected.stdout)["findings"]]
    for expected in ("Detected NISS readable on page 1", "Detected IBAN readable on page 1",
                     "Detected NISS readable on page 2"):
        assert expected in details, details
    assert not any(t.lower() in detected.stdout.decode().lower() for t in TERMS), detected.stdout
    clean = run([doc_tool, "audit", out_pdf, "--terms", terms_file, "--pack", "medical", "--preset", "be-gp"])
    assert clean.returncode == 0, clean.stdout
    unknown = run([doc_tool, "audit", out_pdf, "--pack", "no-such-pack"])
    assert unknown.returncode == 1 and unknown.stderr.decode().count("\n") == 1, unknown.stderr

    # Failures print one line, never a term, and leave nothing at OUT.
    not_pdf = os.path.join(tmp, "not.pdf")
    with open(not_pdf, "wb") as f:
        f.write(b"Marie Dubois is not a PDF")
    failed_out = os.path.join(tmp, "out", "failed.pdf")
    for args in ([not_pdf, failed_out], [letter, failed_out, "--pack", "no-such-pack"], [letter, letter]):
        proc = run([doc_tool, "redact", *args])
        assert proc.returncode == 1, (args, proc.returncode)
        err = proc.stderr.decode()
        assert err.count("\n") == 1 and err.startswith("quorvel-doc: "), err
        assert not any(t.lower() in err.lower() for t in TERMS), err
        assert os.listdir(os.path.dirname(out_pdf)) == ["redacted.pdf"], os.listdir(os.path.dirname(out_pdf))
print("ok")
