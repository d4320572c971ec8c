"""Runs quorvel-scrub on the sample letter and checks the shape of its JSON
and that the letter's identifiers are gone from the clean text."""
import json
import subprocess
import sys

tool, sample = sys.argv[1], sys.argv[2]
with open(sample, "rb") as f:
    letter = f.read()
proc = subprocess.run([tool, "--date", "2026-03-14"], input=letter, capture_output=True, check=False)
if proc.returncode != 0:
    sys.exit(f"quorvel-scrub failed ({proc.returncode}): {proc.stderr.decode(errors='replace')}")
doc = json.loads(proc.stdout)

expected_keys = ["cleanText", "spans", "pass1Ms", "pass2Ms", "directCount", "indirectCount"]
assert list(doc) == expected_keys, list(doc)
span_keys = ["id", "startByte", "endByte", "startUtf16", "endUtf16", "kind", "risk", "source",
             "confidence", "replacement", "active"]
text = letter.decode("utf-8")
for span in doc["spans"]:
    assert list(span) == span_keys, list(span)
    piece = letter[span["startByte"]:span["endByte"]].decode("utf-8")
    assert span["startUtf16"] == len(text[:len(letter[:span["startByte"]].decode("utf-8"))].encode("utf-16-le")) // 2
    assert piece, span
assert doc["pass2Ms"] == 0
assert doc["directCount"] + doc["indirectCount"] == len(doc["spans"])

clean = doc["cleanText"]
for secret in ["50.03.12-123.45", "0475 12 34 56", "marie.dubois@example.be", "BE71 0961 2345 6769",
               "12/03/1950", "10/03/2026", "1-23456-78-901", "Marie Dubois", "Madame Dubois",
               "Jean Lambert", "Rue de la Loi"]:
    assert secret not in clean, f"{secret!r} left in the clean text:\n{clean}"
print("ok:", len(doc["spans"]), "spans")
