#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each one for the given number of seconds.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS defaults to 60; TARGET is a name from fuzz/corpus (all when none is
# given). The inputs in fuzz/corpus/TARGET start each run; what a run finds
# worth keeping goes to BUILD/fuzz-corpus/TARGET and serves the next run, and
# an input that breaks a property goes to BUILD/fuzz-findings/TARGET. BUILD is
# $KIVRO_SANITIZE_BUILD or build-sanitize. Exit code 1 when a target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${KIVRO_SANITIZE_BUILD:-build-sanitize}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  KIVRO_SANITIZE_BUILD="$build" scripts/sanitize.sh --configure
fi
cmake --build "$build" -j"$(nproc)" --target fuzz_targets >/dev/null

failed=0
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  findings="$build/fuzz-findings/$t"
  log="$build/fuzz-logs/$t.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  status=0
  "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  kept=$(find "$corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "$t: ${runs:-?} executions in ${seconds} s, corpus ${kept} inputs, no finding"
  else
    failed=1
    echo "$t: FAILED after ${runs:-?} executions (exit $status); input and log:"
    ls -t "$findings" | head -1 | sed "s|^|  $findings/|"
    echo "  $log"
    grep -m3 -E "property broken|ERROR: |runtime error" "$log" | sed 's/^/  /' || true
  fi
done
exit $failed
