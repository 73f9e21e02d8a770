#!/usr/bin/env bash
# Runs the dashboard in headless Chromium against the built program (node's
# own test runner): the dashboard's start-up, language, pads and first screen,
# the pairing code and the settings (a LAN address of their own: root in a
# private network namespace), then the grid editor against a companion
# started for it, the button editor, and the headless dashboard as a person
# meets it (sign-in, one storage, questions in the browser), open dashboards
# that follow each other, the first screen's icons, and the dashboard at small
# sizes, by touch and by keyboard.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[[ -x /usr/bin/chromium || -n "${VELMORA_CHROMIUM:-}" ]] || { echo "ui-browser: /usr/bin/chromium is missing (apt-get install chromium)" >&2; exit 1; }
# The tests reuse the end-to-end helpers (and their ws) and the dashboard's playwright-core.
if [[ ! -d "$root/tests/e2e/node_modules" || "$root/tests/e2e/package-lock.json" -nt "$root/tests/e2e/node_modules/.package-lock.json" ]]; then
  (cd "$root/tests/e2e" && npm ci --no-audit --no-fund)
fi
[[ -d "$root/ui/node_modules/playwright-core" ]] || (cd "$root/ui" && npm ci --no-audit --no-fund)
cd "$root/tests/ui-browser"
export VELMORA_BIN="$bin"
status=0
node --test --test-concurrency=1 dashboard.test.mjs || status=1
node --test --test-concurrency=1 update.test.mjs || status=1
# A network namespace of their own, whose LAN address they make (root needed).
unshare -n bash -c 'ip link set lo up && node --test --test-concurrency=1 settings.test.mjs' || status=1
if [[ -f editor.test.mjs ]]; then
  node with-companion.mjs editor.test.mjs || status=1
fi
# The button editor starts a companion per test (fixed ports: a namespace of its own).
unshare -n bash -c 'ip link set lo up && node --test --test-concurrency=1 button_editor.test.mjs' || status=1
# Sign-in, one storage for every profile, questions in the browser: a companion per test.
unshare -n bash -c 'ip link set lo up && node --test --test-concurrency=1 headless_dashboard.test.mjs' || status=1
# Two dashboards saving in turn, the kept sign-in, a taken port, board targets: a companion per test.
unshare -n bash -c 'ip link set lo up && node --test --test-concurrency=1 open_dashboards.test.mjs' || status=1
# Small windows and large text, toasts, touch and keyboard: a companion for the file.
unshare -n bash -c 'ip link set lo up && node --test --test-concurrency=1 dashboard_layout.test.mjs' || status=1
# The first screen's icons from their sets' chunks, and the picker's lists of names: a companion per test.
unshare -n bash -c 'ip link set lo up && node --test --test-concurrency=1 first_screen.test.mjs' || status=1
exit $status
