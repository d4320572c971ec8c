"""A one-page PDF with a text layer in Helvetica, written by hand (no PDF
library needed): the letter the headless session tests scrub, and the
letters other scripts hand to quorvel-headless."""


def _escape(line):
    return line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def _stream(data):
    return b"<< /Length " + str(len(data)).encode() + b" >>\nstream\n" + data + b"endstream"


def letter_pdf(lines, to_unicode=None):
    """The lines in Helvetica, 13 pt, from the top left of an A4 page.
    `to_unicode`, the bytes of a CMap, becomes the font's /ToUnicode map."""
    body = "BT /F1 13 Tf 72 760 Td 18 TL\n" + "".join(f"({_escape(l)}) Tj T*\n" for l in lines) + "ET\n"
    font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding"
    font += b" >>" if to_unicode is None else b" /ToUnicode 6 0 R >>"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>",
        font,
        _stream(body.encode("latin-1")),
    ]
    if to_unicode is not None:
        objects.append(_stream(to_unicode))
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, obj in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n".encode() + obj + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for off in offsets:
        out += f"{off:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return bytes(out)
