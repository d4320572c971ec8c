#!/usr/bin/env bash
# Installs the page's npm packages from package-lock.json (npm ci) when the
# lock file changed since the last install; otherwise it only checks.
# Used by scripts/bootstrap and by the build.
set -euo pipefail
cd "$(dirname "$0")/.."
want=$(sha256sum package-lock.json | cut -c1-16)
stamp=node_modules/.quorvel-lock-$want
if [ -f "$stamp" ]; then exit 0; fi
echo "ui: installing npm packages (npm ci)"
npm ci --no-audit --no-fund --loglevel=error
touch "$stamp"
