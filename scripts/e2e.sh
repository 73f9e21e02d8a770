#!/usr/bin/env bash
# Runs the end-to-end tests (node's own test runner) against the built program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cd "$root/tests/e2e"
shopt -s nullglob
tests=(*.test.mjs)
[[ ${#tests[@]} -gt 0 ]] || { echo "no end-to-end tests yet"; exit 0; }
if [[ -f package.json && ( ! -d node_modules || package-lock.json -nt node_modules/.package-lock.json ) ]]; then
  npm ci --no-audit --no-fund
fi
VELMORA_BIN="$bin" node --test --test-concurrency=1 "${tests[@]}"
