#!/usr/bin/env bash
# Starts the companion in the foreground.
set -euo pipefail
bin=$1; shift
exec "$bin" "$@"
