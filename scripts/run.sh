#!/usr/bin/env bash
# Starts the companion in the foreground. When it serves its dashboard on
# loopback (no display, or VELMORA_SHELL=headless), the sign-in link is
# opened in the user's browser with xdg-open once the companion has written
# it; where no browser can be opened, this says where the link is. The link
# holds the dashboard's secret, so it is never printed.
set -euo pipefail
bin=$1; shift

session_url() {
  sed -n 's/^[[:space:]]*"url":[[:space:]]*"\([^"]*\)".*$/\1/p' "$1"
}

offer_sign_in() {
  local file=$1 url
  url=$(session_url "$file" 2>/dev/null || true)
  if [[ -n "$url" && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) ]] && command -v xdg-open >/dev/null 2>&1 &&
     xdg-open "$url" >/dev/null 2>&1; then
    echo "run: opened the dashboard's sign-in link in your browser" >&2
  else
    echo "run: sign in to the dashboard by opening the \"url\" of $file (readable by you alone) in a browser on this computer" >&2
  fi
}

# The companion's log, passed through as it comes; its start line names the session file.
watch_log() {
  local line file
  while IFS= read -r line; do
    printf '%s\n' "$line" >&2
    if [[ "$line" =~ \(sign-in\ link\ in\ (.+)\)$ ]]; then
      file=${BASH_REMATCH[1]}
      [[ -f "$file" ]] && offer_sign_in "$file"
    fi
  done
}

log=$(mktemp -u "${TMPDIR:-/tmp}/velmora-run.XXXXXX")
mkfifo -m 600 "$log"
trap 'rm -f "$log"' EXIT
watch_log < "$log" &
watcher=$!
status=0
"$bin" "$@" 2> "$log" || status=$?
# The log's last lines, before the prompt comes back.
wait "$watcher" || true
exit $status
