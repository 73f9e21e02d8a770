#!/usr/bin/env bash
# Runs every benchmark program of the build and prints its figures.
set -euo pipefail
build=$1
shopt -s nullglob
found=0
# The link load client starts the program, the bare server and the fair one itself.
if [[ -x "$build/bench_link_load" && -x "$build/velmora-companion" ]]; then
  found=1
  echo "== bench_link_load"
  "$build/bench_link_load" "$build/velmora-companion" "$build/bench_bare_ws_server" "$build/bench_fair_ws_server"
fi
# The press benchmark starts its own X server, the program and the bare XTest client.
if [[ -x "$build/bench_press_load" && -x "$build/velmora-companion" ]]; then
  found=1
  echo "== bench_press_load"
  "$build/bench_press_load" "$build/velmora-companion" "$build/bench_bare_xtest_client" "$build/bench_fair_ws_server"
fi
for b in "$build"/*_bench; do
  [[ -x "$b" ]] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
# Load drivers that talk to the real program (node, with the end-to-end tests' clients).
root=$(cd "$(dirname "$0")/.." && pwd)
drivers=("$root"/bench/*_bench.mjs)
if [[ ${#drivers[@]} -gt 0 && -x "$build/velmora-companion" ]]; then
  [[ -d "$root/tests/e2e/node_modules" ]] || (cd "$root/tests/e2e" && npm ci --no-audit --no-fund)
  # The dashboard's playwright-core drives Chromium for the first-screen benchmark.
  [[ -d "$root/ui/node_modules/playwright-core" ]] || (cd "$root/ui" && npm ci --no-audit --no-fund)
  for d in "${drivers[@]}"; do
    found=1
    echo "== $(basename "$d")"
    VELMORA_BIN=$(cd "$build" && pwd)/velmora-companion node "$d"
  done
fi
[[ $found -eq 1 ]] || echo "no benchmarks built yet"
