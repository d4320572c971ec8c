#!/usr/bin/env python3
"""Scores the real scrub (quorvel-scrub) on the realistic letters of this folder.

Each letter file holds the letter, then a line "--- annotations ---", then one
line per text that must be hidden ("CATEGORY: text") and "keep:" lines of
ordinary words that must stay (comma-separated). An item counts as hidden when
every occurrence of it in the letter (as a whole word) has every non-blank byte
inside an active span; an ordinary word counts as wrongly hidden when any byte
of an occurrence lies inside an active span.

Runs once per letter and configuration: rule pass alone, and with --model
also rule pass + neural pass. Prints markdown tables.

  python3 bench/letters/score.py [--bin build-ci/bin/quorvel-scrub] [--pack auto]
                                 [--model DIR] [--letters DIR] [--misses]
"""
import argparse
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

CATEGORIES = ["name_running", "name_signature", "relative", "name_header", "institution", "address", "identifier"]
SEPARATOR = "--- annotations ---"
REFERENCE_DATE = "2026-03-16"
CHUNK_BYTES = 1100


def parse_letter(path):
    raw = path.read_text(encoding="utf-8")
    if SEPARATOR not in raw:
        sys.exit(f"{path}: no '{SEPARATOR}' line")
    text, notes = raw.split("\n" + SEPARATOR + "\n", 1)
    text += "\n"
    hide, keep = {}, []
    for number, line in enumerate(notes.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        key, _, value = line.partition(":")
        key, value = key.strip(), value.strip()
        if key == "keep":
            keep += [w.strip() for w in value.split(",") if w.strip()]
        elif key in CATEGORIES:
            hide.setdefault(value, key)
        else:
            sys.exit(f"{path}: annotation line {number}: unknown category {key!r}")
    data = text.encode("utf-8")
    for item in list(hide) + keep:
        if not occurrences(data, item):
            sys.exit(f"{path}: {item!r} does not occur in the letter")
    return {"name": path.stem, "lang": path.stem.split("-")[0], "text": data, "hide": hide, "keep": keep}


def occurrences(data, item):
    """Byte ranges of `item` in the UTF-8 `data`, not glued to a letter or digit on either side."""
    text = data.decode("utf-8")
    pattern = re.compile(r"(?<!\w)" + re.escape(item) + r"(?!\w)")
    found = []
    for m in pattern.finditer(text):
        start = len(text[: m.start()].encode("utf-8"))
        found.append((start, start + len(m.group().encode("utf-8"))))
    return found


def covered_mask(length, spans):
    mask = bytearray(length)
    for s in spans:
        if s.get("active", True):
            for i in range(s["startByte"], min(s["endByte"], length)):
                mask[i] = 1
    return mask


def run_scrub(binary, args, data):
    """(json result, stderr, wall seconds, max RSS KiB) of one run."""
    with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stderr:
        stdin.write(data)
        stdin.seek(0)
        start = time.perf_counter()
        proc = subprocess.Popen([binary, *args], stdin=stdin, stdout=subprocess.PIPE, stderr=stderr)
        out = proc.stdout.read()
        proc.stdout.close()
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        stderr.seek(0)
        err = stderr.read().decode("utf-8", "replace")
    if proc.returncode != 0:
        sys.exit(f"quorvel-scrub {' '.join(args)} failed ({proc.returncode}): {err}")
    return json.loads(out), err, wall, usage.ru_maxrss


def score_config(letters, binary, base_args, model):
    args = list(base_args) + (["--model", model] if model else [])
    res = {"cat": {c: [0, 0] for c in CATEGORIES}, "keep": [0, 0], "lang": {}, "misses": [], "kept_hidden": [],
           "keep_in_date": 0, "packs": {}, "wall": 0.0, "pass2_ms": 0.0, "bytes": 0, "pieces": 0, "rss": 0}
    for letter in letters:
        doc, err, wall, rss = run_scrub(binary, args, letter["text"])
        m = re.search(r"pack (\S+) \(automatic\)", err)
        pack = m.group(1) if m else None
        if pack:
            res["packs"][pack] = res["packs"].get(pack, 0) + 1
        res["wall"] += wall
        res["pass2_ms"] += doc["pass2Ms"]
        res["bytes"] += len(letter["text"])
        res["pieces"] += -(-len(letter["text"]) // CHUNK_BYTES)
        res["rss"] = max(res["rss"], rss)
        data = letter["text"]
        mask = covered_mask(len(data), doc["spans"])
        lang = res["lang"].setdefault(letter["lang"], {"all": [0, 0], "name_running": [0, 0], "keep": [0, 0]})
        for item, cat in letter["hide"].items():
            hidden = all(mask[i] or data[i] in b" \t\r\n" for a, b in occurrences(data, item) for i in range(a, b))
            res["cat"][cat][0] += hidden
            res["cat"][cat][1] += 1
            lang["all"][0] += hidden
            lang["all"][1] += 1
            if cat == "name_running":
                lang["name_running"][0] += hidden
                lang["name_running"][1] += 1
            if not hidden:
                res["misses"].append((letter["name"], pack, cat, item))
        for word in letter["keep"]:
            for a, b in occurrences(data, word):
                kinds = sorted({sp["kind"] for sp in doc["spans"]
                                if sp.get("active", True) and sp["startByte"] < b and sp["endByte"] > a})
                # A date generalised to month and year ("8 mars 2026" -> "03/2026")
                # keeps what its month word says: counted apart.
                if kinds == ["CLINICAL_DATE"]:
                    res["keep_in_date"] += 1
                    kinds = []
                hit = bool(kinds)
                res["keep"][0] += hit
                res["keep"][1] += 1
                lang["keep"][0] += hit
                lang["keep"][1] += 1
                if hit:
                    res["kept_hidden"].append((letter["name"], pack, word, "/".join(kinds)))
    return res


def pct(pair):
    hit, total = pair
    return f"{100.0 * hit / total:.1f}% ({hit}/{total})" if total else "–"


def folder_bytes(path):
    return sum(f.stat().st_size for f in pathlib.Path(path).rglob("*") if f.is_file())


def main():
    here = pathlib.Path(__file__).resolve().parent
    root = here.parent.parent
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=str(root / "build-ci" / "bin" / "quorvel-scrub"))
    ap.add_argument("--letters", default=str(here / "letters"))
    ap.add_argument("--pack", default="auto", help="pack id, or auto (the app's choice for a new user; default)")
    ap.add_argument("--preset", help="preset id (default: the pack's default)")
    ap.add_argument("--model", help="model folder: adds a column with the neural pass")
    ap.add_argument("--misses", action="store_true", help="list every item left visible and every word hidden")
    opts = ap.parse_args()

    letters = [parse_letter(p) for p in sorted(pathlib.Path(opts.letters).glob("*.txt"))]
    if not letters:
        sys.exit(f"no letters in {opts.letters}")
    base = ["--pack", opts.pack, "--date", REFERENCE_DATE] + (["--preset", opts.preset] if opts.preset else [])
    configs = [("rules only", None)] + ([("rules + model", opts.model)] if opts.model else [])
    results = [(label, score_config(letters, opts.bin, base, model)) for label, model in configs]

    langs = sorted({l["lang"] for l in letters})
    counts = ", ".join(f"{sum(l['lang'] == g for l in letters)} {g}" for g in langs)
    print(f"{len(letters)} letters ({counts}), pack {opts.pack}" + (f", model {opts.model}" if opts.model else ""))
    print()
    print("| share hidden | " + " | ".join(label for label, _ in results) + " |")
    print("|---|" + "---|" * len(results))
    for cat in CATEGORIES:
        print(f"| {cat} | " + " | ".join(pct(r["cat"][cat]) for _, r in results) + " |")
    overall = lambda r: [sum(r["cat"][c][0] for c in CATEGORIES), sum(r["cat"][c][1] for c in CATEGORIES)]
    print("| **all to hide** | " + " | ".join(pct(overall(r)) for _, r in results) + " |")
    print("| ordinary words wrongly hidden | " + " | ".join(pct(r["keep"]) for _, r in results) + " |")
    print("| ordinary words inside a date generalised to month/year | "
          + " | ".join(str(r["keep_in_date"]) for _, r in results) + " |")
    print("| wall ms per letter (whole process, model load included) | "
          + " | ".join(f"{1000 * r['wall'] / len(letters):.0f}" for _, r in results) + " |")
    print("| neural ms per 1,100 bytes (per piece of at most 1,100) | "
          + " | ".join(f"{r['pass2_ms'] * CHUNK_BYTES / r['bytes']:.0f} ({r['pass2_ms'] / r['pieces']:.0f})"
                       if r["pass2_ms"] else "–" for _, r in results)
          + " |")
    print("| peak memory (max RSS) | " + " | ".join(f"{r['rss'] / 1024:.0f} MiB" for _, r in results) + " |")
    if opts.model:
        print(f"| model folder size | – | {folder_bytes(opts.model) / 1e6:.0f} MB |")
    print()
    print("| language | " + " | ".join(f"{label}: all / names in text / words hidden" for label, _ in results) + " |")
    print("|---|" + "---|" * len(results))
    for g in langs:
        cells = [f"{pct(r['lang'][g]['all'])} / {pct(r['lang'][g]['name_running'])} / {pct(r['lang'][g]['keep'])}"
                 for _, r in results]
        print(f"| {g} | " + " | ".join(cells) + " |")
    packs = results[0][1]["packs"]
    if packs:
        print()
        print("automatic pack: " + ", ".join(f"{p} {n}" for p, n in sorted(packs.items(), key=lambda x: -x[1])))
    if opts.misses:
        for label, r in results:
            print(f"\n## {label}: left visible ({len(r['misses'])})")
            for name, pack, cat, item in r["misses"]:
                print(f"- {name} [{pack or opts.pack}] {cat}: {item}")
            print(f"\n## {label}: ordinary words hidden ({len(r['kept_hidden'])})")
            for name, pack, word, kinds in r["kept_hidden"]:
                print(f"- {name} [{pack or opts.pack}]: {word} (in {kinds})")


if __name__ == "__main__":
    main()
