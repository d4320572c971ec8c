"""What a redacted PDF still shows, read back by other programs than ours:
Poppler's pdftotext for the text layer, plain tesseract on the pages
rendered at 200 dpi (as the leak audit sees them), and the tests for a
term in what they read. Shared by the redact end-to-end scripts."""
import os
import re
import subprocess


def run(args, **kw):
    return subprocess.run(args, capture_output=True, check=False, **kw)


def norm(text):
    return " ".join(text.split()).lower()


def alnum(text):
    return "".join(c for c in text.lower() if c.isalnum())


def text_layer(pdf):
    proc = run(["pdftotext", pdf, "-"])
    assert proc.returncode == 0, proc.stderr
    return proc.stdout.decode("utf-8", "replace")


def ocr_pages(pdf, folder):
    """Plain tesseract on each page rendered at 200 dpi, like the audit sees
    it: one text a page. The page images are made in FOLDER and removed."""
    prefix = os.path.join(folder, "page")
    proc = run(["pdftoppm", "-r", "200", "-png", pdf, prefix])
    assert proc.returncode == 0, proc.stderr
    texts = []
    for name in sorted(f for f in os.listdir(folder) if f.startswith("page") and f.endswith(".png")):
        path = os.path.join(folder, name)
        out = run(["tesseract", path, "-", "-l", "eng+fra"], env={**os.environ, "OMP_THREAD_LIMIT": "1"})
        assert out.returncode == 0, out.stderr
        texts.append(out.stdout.decode("utf-8", "replace"))
        os.remove(path)
    return texts


def shows(term, text):
    """The whole term, blanks and punctuation aside."""
    return norm(term) in norm(text) or alnum(term) in alnum(text)


def readable(term, text):
    """The term, or any of its words of four letters or digits or more: a
    misread digit elsewhere in an IBAN must not hide the rest of it."""
    if shows(term, text):
        return True
    words = set(re.findall(r"\w+", norm(text)))
    return any(len(w) >= 4 and w in words for w in re.findall(r"\w+", norm(term)))
