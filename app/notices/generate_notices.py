#!/usr/bin/env python3
"""Writes the third-party notices text that the licence command returns.

It lists what this build really ships and links, read at build time from the
tree: the Debian libraries of deps/debian.txt (version, licence and source
from the installed packages), ONNX Runtime (the version the bootstrap
fetched), the fonts, and the page's npm packages from ui/package-lock.json
when the page exists.

The default model's entry comes from the build's artifact table (its
publisher, repository, pinned revision, licence and notice), with the text of
its licence.

usage: generate_notices.py ROOT ORT_DIR OUTPUT [ARTIFACT_TABLE]
"""
import json
import os
import re
import subprocess
import sys

# Packages of deps/debian.txt that are build tools, test tools or data for
# tests: the program neither ships nor links them.
NOT_SHIPPED = re.compile(
    r"^(build-essential|cmake|ninja-build|pkg-config|git|python3.*|sentencepiece|"
    r"libgtest-dev|libgmock-dev|libbenchmark-dev|xvfb|xdotool|chromium.*|xauth|curl|openssl|"
    r"nodejs|npm|imagemagick|poppler-utils|qpdf|libreoffice.*|x11-.*|xfonts-.*|dbus.*|at-spi.*)$")


def dpkg_field(package, field):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${" + field + "}", package],
                             capture_output=True, text=True, check=False)
    except OSError:
        return ""
    return out.stdout.strip() if out.returncode == 0 else ""


def runtime_package(dev_package):
    """The library package a -dev package stands for: among its lib* dependencies,
    the one that shares the longest beginning with its name (not a -common,
    -data, -bin or -doc package), else the first."""
    if not dev_package.endswith("-dev"):
        return dev_package
    base = dev_package[: -len("-dev")]
    candidates = []
    for dep in dpkg_field(dev_package, "Depends").split(","):
        name = dep.strip().split(" ")[0].split(":")[0]
        if name.startswith("lib") and not re.search(r"-(dev|doc|common|data|bin)$", name):
            candidates.append(name)
    if not candidates:
        return dev_package

    def shared(name):
        n = 0
        while n < min(len(name), len(base)) and name[n] == base[n]:
            n += 1
        return n

    return max(candidates, key=shared)


def licence_of(package):
    """The licence of the main Files stanza of a DEP-5 copyright file."""
    found = _licence_field(package)
    if found is None or len(found) > 60 or not re.match(r"^[A-Za-z0-9]", found):
        return f"see /usr/share/doc/{package}/copyright"
    return found


def _licence_field(package):
    path = f"/usr/share/doc/{package}/copyright"
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    stanzas = re.split(r"\n\s*\n", text)
    for stanza in stanzas:
        if re.search(r"^Files:\s*\*\s*$", stanza, re.M):
            m = re.search(r"^License:\s*(.+)$", stanza, re.M)
            if m:
                return m.group(1).strip()
    m = re.search(r"^License:\s*(.+)$", text, re.M)
    return m.group(1).strip() if m else None


MIT_TEXT = """Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
"""


def model_notice(table_path):
    """The default model of the artifact table, with its licence text."""
    try:
        with open(table_path, encoding="utf-8") as f:
            table = json.load(f)
    except (OSError, ValueError):
        return []
    if not table.get("hub_host") or not table.get("repository"):
        return []
    name = f"{table['publisher']}/{table['repository']}"
    licence = table.get("licence", "") or "see the model's own files"
    out = [f"{name} - the default model of the neural pass, downloaded on request\n",
           f"  Revision: {table.get('revision', '')}\n  License: {licence}\n",
           f"  Source: https://{table['hub_host']}/{name}\n"]
    if table.get("notice"):
        out.append(f"  {table['notice']}\n")
    if licence == "MIT":
        out.append(f"\n  Copyright (c) {table['publisher']} (the model's publisher on the hub)\n\n")
        out.extend("  " + line + "\n" if line else "\n" for line in MIT_TEXT.splitlines())
    out.append("\n")
    return out


def debian_packages(root):
    with open(os.path.join(root, "deps", "debian.txt"), encoding="utf-8") as f:
        names = [line.split("#")[0].strip() for line in f]
    return [n for n in names if n and not NOT_SHIPPED.match(n)]


def rule(title):
    dash = "-" * 72
    return f"{dash}\n{title}\n{dash}\n"


def main():
    root, ort_dir, output = sys.argv[1:4]
    table_path = sys.argv[4] if len(sys.argv) > 4 else os.path.join(root, "app", "data", "model_artifacts.json")
    lines = []
    title = "Quorvel - Third-Party Notices"
    lines.append(title + "\n" + "=" * len(title) + "\n\n")
    lines.append("Quorvel runs entirely on this computer. The components below are part of\n"
                 "this build or are loaded by it at run time; each keeps its own licence.\n\n")

    packages = debian_packages(root)
    fonts = [p for p in packages if p.startswith("fonts-")]
    libraries = [p for p in packages if not p.startswith("fonts-")]

    # 1. Native libraries and runtimes.
    lines.append(rule("1. Native libraries and runtimes"))
    ort_version = "unknown"
    for entry in os.listdir(ort_dir) if os.path.isdir(ort_dir) else []:
        if entry.startswith(".version-"):
            ort_version = "npm package com.github.asus4.onnxruntime " + entry[len(".version-"):]
    header = os.path.join(ort_dir, "include", "onnxruntime_c_api.h")
    api = ""
    if os.path.exists(header):
        m = re.search(r"#define ORT_API_VERSION (\d+)", open(header, encoding="utf-8").read())
        if m:
            api = f" (API 1.{m.group(1)})"
    lines.append(f"ONNX Runtime{api} - neural inference, loaded at run time\n"
                 f"  Version: {ort_version}\n  License: MIT\n"
                 "  Source: https://github.com/microsoft/onnxruntime\n\n")
    poppler = runtime_package("libpoppler-glib-dev")
    lines.append("PDF library - Quorvel's own PDFium-compatible shim over Poppler (below), loaded at run time\n"
                 f"  Poppler: {dpkg_field(poppler, 'Version') or 'unknown'}, License: {licence_of(poppler)}\n"
                 "  Source: https://poppler.freedesktop.org\n\n")
    gcc = "libstdc++6"
    lines.append("C++ runtime - GNU libstdc++ (part of the operating system)\n"
                 f"  Version: {dpkg_field(gcc, 'Version') or 'system'}\n"
                 "  License: GPL-3.0-or-later WITH GCC-exception-3.1\n  Source: https://gcc.gnu.org\n\n")

    # 2. AI models.
    lines.append(rule("2. AI models"))
    lines.extend(model_notice(table_path))
    lines.append("No model ships inside this build. The neural pass uses a model only when the\n"
                 "user downloads the default model above (each file verified by SHA-256) or\n"
                 "imports a model folder; an imported model keeps the licence stated by its\n"
                 "publisher in its own files. A legacy model folder found on disk is used as it\n"
                 "is and never downloaded.\n\n")

    # 3. Fonts and icons.
    lines.append(rule("3. Fonts and icons"))
    for p in fonts:
        lines.append(f"{p} {dpkg_field(p, 'Version')} - {licence_of(p)} "
                     "(DejaVu Sans Book and Bold, embedded in generated PDFs)\n")
    ui_lock = os.path.join(root, "ui", "package-lock.json")
    ui_packages = []
    if os.path.exists(ui_lock):
        with open(ui_lock, encoding="utf-8") as f:
            lock = json.load(f)
        for path, info in sorted(lock.get("packages", {}).items()):
            if not path.startswith("node_modules/") or info.get("dev"):
                continue
            name = path[len("node_modules/"):].split("node_modules/")[-1]
            ui_packages.append((name, info.get("version", "?"), info.get("license", "see package")))
    for name, version, lic in ui_packages:
        if name.startswith("@fontsource") or name == "lucide-react":
            lines.append(f"{name} {version} - {lic}\n")
    if not ui_packages:
        lines.append("(the interface's fonts and icons are listed once the page is part of the build)\n")
    lines.append("\n")

    # 4. Back-end packages.
    lines.append(rule("4. Back-end open-source packages"))
    seen = set()
    for dev in libraries:
        pkg = runtime_package(dev)
        if pkg in seen:
            continue
        seen.add(pkg)
        version = dpkg_field(pkg, "Version") or dpkg_field(dev, "Version") or "unknown"
        homepage = dpkg_field(pkg, "Homepage") or dpkg_field(dev, "Homepage") or "https://packages.debian.org/" + pkg
        lines.append(f"{pkg} {version} - {licence_of(pkg)} - {homepage}\n")
    lines.append("\n")

    # 5. Interface packages.
    lines.append(rule("5. Interface packages"))
    if ui_packages:
        for name, version, lic in ui_packages:
            lines.append(f"{name} {version} - {lic}\n")
    else:
        lines.append("(none in this build)\n")

    text = "".join(lines)
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
