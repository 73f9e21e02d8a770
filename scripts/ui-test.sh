#!/usr/bin/env bash
# The dashboard's own unit tests (Vitest).
set -euo pipefail
cd "$(dirname "$0")/../ui"
[[ -f package.json ]] || exit 0
npm test
