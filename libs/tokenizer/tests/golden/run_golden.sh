#!/usr/bin/env bash
# Golden test: the reference tokenizer library builds the fixtures and
# encodes the texts; our reader must give the same ids, offsets and masks.
#   run_golden.sh CHECKER NODE_MODULES_DIR WORK_DIR
# Exits 77 (skipped) only when node or the reference package is missing.
set -euo pipefail
checker=$1 modules=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null 2>&1; then
  echo "SKIPPED: node is not installed (scripts/bootstrap installs it)"; exit 77
fi
if ! NODE_PATH="$modules" node -e 'require.resolve("tokenizers")' >/dev/null 2>&1; then
  echo "SKIPPED: npm package 'tokenizers' missing under $modules (run scripts/bootstrap)"; exit 77
fi
if ! command -v spm_train >/dev/null 2>&1; then
  echo "spm_train (Debian package sentencepiece) is required for the golden fixtures" >&2; exit 1
fi
rm -rf "$work"
NODE_PATH="$modules" node "$here/make_fixtures.js" "$work" | grep -v '^\s*$'
"$checker" "$work"
