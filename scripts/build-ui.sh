#!/usr/bin/env bash
# Builds the dashboard into ui/dist when its sources exist and changed since
# the last build; installs its npm packages first when the lock file moved.
set -euo pipefail
cd "$(dirname "$0")/../ui"
[[ -f package.json ]] || exit 0
if [[ ! -d node_modules || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
stamp=dist/index.html
if [[ -f $stamp ]] && [[ -z $(find src public tooling index.html package.json package-lock.json vite.config.ts tsconfig.json \
      -newer "$stamp" -print -quit 2>/dev/null) ]]; then
  exit 0
fi
npm run build
