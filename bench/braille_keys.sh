#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# From a chord reaching the PC to its character in another program's window:
# XTest into xterm on a private Xvfb against the virtual keyboard into foot on
# a private headless sway (bench/braille_key_driver.cpp). The two run in turn,
# RUNS times each; every run types ROUNDS chords (a letter, an umlaut, a
# capital, ß, a digit, a point) and reports its median; the medians of the
# runs' medians stand side by side at the end.
#
#   bench/braille_keys.sh [--rounds N] [--runs M] [--build DIR]
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
rounds=300
runs=5
build="$repo/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--runs M] [--build DIR]" >&2; exit 2 ;;
  esac
done

cmake --build "$build" --target braille_key_driver -j2 >/dev/null
driver="$build/bench/braille_key_driver"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

value() { sed -n "s/^$1=//p" "$2"; }
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for run in $(seq 1 "$runs"); do
  for kind in x11 wayland; do
    "$driver" "$kind" "$rounds" >"$tmp/out" || { echo "$kind run $run failed" >&2; exit 1; }
    value median_us "$tmp/out" >>"$tmp/$kind.arrived"
    value returned_median_us "$tmp/out" >>"$tmp/$kind.returned"
    echo "run $run $kind: median $(value median_us "$tmp/out") us, p90 $(value p90_us "$tmp/out") us, max $(value max_us "$tmp/out") us" >&2
  done
done

printf '%-36s %14s %14s\n' "" "XTest (Xvfb)" "Wayland (sway)"
printf '%-36s %11s us %11s us\n' "chord to character, median" "$(median "$tmp/x11.arrived")" "$(median "$tmp/wayland.arrived")"
printf '%-36s %11s us %11s us\n' "until the injector returned, median" "$(median "$tmp/x11.returned")" "$(median "$tmp/wayland.returned")"
echo "($runs runs of $rounds chords each; medians of the runs' medians)"
