#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout and starts
# the installed program under Xvfb with the smoke test.
# Usage: install_test.sh BUILD_DIR SMOKE_TEST CLOSER SCREENSHOT.png
set -euo pipefail
build=$1 smoke=$2 closer=$3 shot=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quorvel-app lib/quorvel/quorvel-app lib/quorvel/quorvel-ocr lib/quorvel/libpdfium.so \
         lib/quorvel/icons/quorvel-tray.png lib/onnxruntime/libonnxruntime.so.1 \
         share/applications/quorvel.desktop share/icons/hicolor/32x32/apps/quorvel.png \
         share/icons/hicolor/128x128/apps/quorvel.png share/icons/hicolor/256x256/apps/quorvel.png; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
bash "$smoke" "$prefix/bin/quorvel-app" "$closer" "$shot"
