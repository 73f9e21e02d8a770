#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each of them.
#   FUZZ_TIME=60      seconds per target (used when FUZZ_RUNS is not set)
#   FUZZ_RUNS=        executions per target
#   FUZZ_TARGETS=     names to run (default: every target)
#   JOBS=             build and fuzzing jobs
#   FUZZ_BUILD_ONLY=1 build the targets and stop (what `make test` does)
# Each target starts from its saved corpus (tests/fuzz/corpus/<name>, never
# written) and grows a working corpus in build-fuzz/corpus/<name>; a crash,
# leak, sanitizer report, time-out or memory overrun is written to
# build-fuzz/findings/<name>/ and makes the run fail. The summary gives the
# executions and coverage of each target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${JOBS:-2}
bash "$root/scripts/install-deps.sh" "$root/scripts/deps-fuzz.txt"

if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root/tests/fuzz/engine" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16
fi
cmake --build "$build" -j "$jobs"
[[ -n ${FUZZ_BUILD_ONLY:-} ]] && exit 0

# Dictionaries per target, joined from tests/fuzz/dict.
declare -A dicts=(
  [envelope]="json pad" [json]="json" [button_config]="json pad" [press_check]="json pad"
  [layout]="json pad" [server_config]="json pad" [shortcut]="shortcut" [volume_text]="shortcut"
  [origin_rule]="http" [dashboard_checks]="http" [blob_request]="http"
  [relay_hello]="relay" [relay_frames]="relay" [relay_registration]="relay"
  [image]="image" [dib]="image" [desktop_entry]="desktop"
)
# Bounds per input: the input's length, its time, the largest single
# allocation and the whole process's memory. The image decoders may allocate
# up to their pixel limit (512 MiB) by design.
max_len=65536
timeout=10
malloc_limit=256
rss_limit=2048
declare -A memory=([image]="640 3072" [dib]="640 3072")

targets=(${FUZZ_TARGETS:-$(cd "$root/tests/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')})
if [[ -n ${FUZZ_RUNS:-} ]]; then budget=(-runs="$FUZZ_RUNS"); else budget=(-max_total_time="${FUZZ_TIME:-60}"); fi
mkdir -p "$build/logs" "$build/dict"
# Targets that feed their input through a file do it in memory when they can.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
summary=()
failed=0
for name in "${targets[@]}"; do
  corpus=$build/corpus/$name findings=$build/findings/$name/
  mkdir -p "$corpus" "$findings"
  dict=$build/dict/$name.dict
  : > "$dict"
  for part in ${dicts[$name]:-}; do cat "$root/tests/fuzz/dict/$part.dict" >> "$dict"; done
  read -r malloc rss <<< "${memory[$name]:-$malloc_limit $rss_limit}"
  log=$build/logs/$name.log
  echo "fuzzing $name (log: $log)"
  status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/${name}_fuzz" "${budget[@]}" -max_len=$max_len -timeout=$timeout -malloc_limit_mb="$malloc" \
      -rss_limit_mb="$rss" -dict="$dict" -artifact_prefix="$findings" -print_final_stats=1 \
      "$corpus" "$root/tests/fuzz/corpus/$name" > "$log" 2>&1 || status=$?
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  result=ok
  if [[ $status -ne 0 ]]; then result="FINDING ($(ls "$findings" | tr '\n' ' '))"; failed=1; fi
  summary+=("$(printf '%-20s %12s runs  %-22s %s' "$name" "${runs:-?}" "${cov:-cov: ?}" "$result")")
done
printf '%s\n' "${summary[@]}"
exit $failed
