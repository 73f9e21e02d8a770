#!/usr/bin/env bash
# Builds the dashboard into ui/dist when its sources exist; a no-op until then.
set -euo pipefail
cd "$(dirname "$0")/../ui"
[[ -f package.json ]] || exit 0
if [[ ! -d node_modules || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
npm run build
