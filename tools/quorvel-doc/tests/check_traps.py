"""End to end: PDFs that show identifiers outside their content stream's
text (form fields, a note on a yellow box, a text layer whose letters are
shifted, a footer drawn as grey glyph outlines, a scanned e-mail address
that recognition reads as two words) go through `quorvel-doc redact`. Each
must come out with no identifier readable, by Poppler's pdftotext nor by
plain tesseract on the pages rendered at 200 dpi, or be refused with one
line that names none of them and nothing left at OUT. The scanned address
must come out redacted, not refused.
With QUORVEL_TEST_MODEL_DIR set to a prepared model folder, a patient's
name in a form field (found by the neural pass only) is checked as well."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readback import ocr_pages, readable, run, shows, text_layer  # noqa: E402

doc_tool, make_traps = sys.argv[1], sys.argv[2]
MODEL = os.environ.get("QUORVEL_TEST_MODEL_DIR", "")

# name -> (identifiers the page shows, where the source shows them)
TRAPS = {
    "field": (["85.07.30-033.28", "sofie.lambert@example.be", "BE71 0961 2345 6769"], "layer"),
    "note": (["90.02.12-155.31"], "layer"),
    "tounicode": (["Marie Dubois", "0471 23 45 67"], "pixels"),
    "boldname": (["Marie Dubois"], "pixels"),
    "outline": (["Sofie Lambert", "0471 23 45 67", "12/03/1985"], "nowhere"),
    # "clair": a half-covered "claire." reads so, and names her all the same.
    "scanmail": (["claire.verhoeven@example.be", "clair"], "pixels"),
}
if MODEL:
    TRAPS["patient"] = (["Sofie Lambert"], "layer")


with tempfile.TemporaryDirectory() as tmp:
    assert run([make_traps, tmp]).returncode == 0
    for name, (terms, shown_in) in TRAPS.items():
        src = os.path.join(tmp, name + ".pdf")
        out_dir = os.path.join(tmp, "out-" + name)
        os.mkdir(out_dir)
        out_pdf = os.path.join(out_dir, "redacted.pdf")

        # The trap is one: the content stream's text layer as Poppler's glib
        # reads it never has the identifiers, and where they are shown.
        if shown_in == "layer":
            layer = text_layer(src)  # pdftotext also prints what widgets and notes draw
            assert all(shows(t, layer) for t in terms), (name, layer)
        elif shown_in == "pixels":
            layer = text_layer(src)  # the letters shifted, the digits as shown
            assert not all(shows(t, layer) for t in terms), (name, layer)
            before = "\n".join(ocr_pages(src, tmp))
            assert all(shows(t, before) for t in terms), (name, before)
        else:
            layer = text_layer(src)
            assert not any(shows(t, layer) for t in terms), (name, layer)

        args = [doc_tool, "redact", src, out_pdf, "--pack", "medical"]
        if name == "patient":
            args += ["--model", MODEL]
        proc = run(args)
        if proc.returncode == 0:
            assert os.listdir(out_dir) == ["redacted.pdf"], (name, os.listdir(out_dir))
            assert text_layer(out_pdf).strip(" \n\f") == "", name
            after = "\n".join(ocr_pages(out_pdf, tmp))
            left = [t for t in terms if readable(t, after)]
            assert left == [], (name, left, after)
            print(name, "redacted")
        else:
            assert proc.returncode == 1 and name != "scanmail", (name, proc.returncode, proc.stderr)
            err = proc.stderr.decode()
            assert err.count("\n") == 1 and err.startswith("quorvel-doc: "), (name, err)
            assert not any(shows(t, err) for t in terms), (name, err)
            assert os.listdir(out_dir) == [], (name, os.listdir(out_dir))
            print(name, "refused:", err.strip())
    if not MODEL:
        print("patient name in a field: skipped (set QUORVEL_TEST_MODEL_DIR to a model folder)")
print("ok")
