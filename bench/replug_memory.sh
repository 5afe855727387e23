#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory across replugs of the device's adapter. kivrolink (Qt's
# offscreen platform) and then kivrolink-headless run against kivro-sim
# reached through a link, as udev names a USB adapter; the simulated device
# pulls its cable and plugs it in again (replug), the program takes the port
# up by itself and the link comes up again, N times. The program's resident
# memory (VmRSS) is read after the first 20 replugs and after all of them,
# each time while the link rests; the two must differ by less than 64 KiB.
# It is also shown at the first link, before any replug.
#
#   bench/replug_memory.sh [--build DIR] [--replugs N] [--platform offscreen|xcb] [--programs "window headless"]
#
# Exit code 1 when a program's memory grew (or shrank) by 64 KiB or more, or
# the link did not come up again.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
replugs=200
programs="window headless"
platform=offscreen
usage="usage: $0 [--build DIR] [--replugs N] [--platform offscreen|xcb] [--programs \"window headless\"]"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --replugs) replugs="$2"; shift 2 ;;
    --platform) platform="$2"; shift 2 ;;
    --programs) programs="$2"; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
first=20
[ "$replugs" -gt "$first" ] || { echo "--replugs: more than $first" >&2; exit 2; }
limit_kib=64
# shellcheck source=bench/program_run.sh
. "$repo/bench/program_run.sh"
need_targets "$build" kivrolink kivrolink-headless kivro-sim

work="$(mktemp -d)"
trap 'stop_program_run; rm -rf "$work"' EXIT
start_display "$platform"

# The device: connected, then out for 100 ms and in again, each time until
# the program has made the link anew; a rest at the first link, after the
# first 20 replugs and after the last, while the memory is read.
replug_times() { local i; for ((i = 0; i < $1; i++)); do printf 'replug 100\nconnect 30000\n'; done; }
rest_ms=4000
write_script() {
  {
    echo "connect 30000"
    echo "note \"after 0\""
    echo "idle $rest_ms"
    replug_times "$first"
    echo "note \"after $first\""
    echo "idle $rest_ms"
    replug_times $((replugs - first))
    echo "note \"after $replugs\""
    echo "idle $rest_ms"
    echo "quit"
  } >"$1"
}

# Waits for the simulator's note, lets the program settle, prints its VmRSS in KiB.
rss_at_note() {
  local dir="$1" note="$2" i
  for ((i = 0; i < 6000; i++)); do
    grep -qx "notiz: $note" "$dir/sim.out" && break
    kill -0 "$SIM_PID" 2>/dev/null || break
    sleep 0.05
  done
  grep -qx "notiz: $note" "$dir/sim.out" || { echo "the device did not get to \"$note\":" >&2; cat "$dir/sim.err" >&2; return 1; }
  sleep 1.5
  awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status"
}

status=0
for PROGRAM_KIND in $programs; do
  dir="$work/$PROGRAM_KIND"
  mkdir -p "$dir"
  write_script "$dir/device.kvs"
  start=$EPOCHREALTIME
  start_sim "$dir" "$dir/device.kvs" --link "$dir/com1"
  start_program "$dir" "$dir/com1"
  at_start="$(rss_at_note "$dir" "after 0")" || { status=1; stop_program_run; continue; }
  at_first="$(rss_at_note "$dir" "after $first")" || { status=1; stop_program_run; continue; }
  at_last="$(rss_at_note "$dir" "after $replugs")" || { status=1; stop_program_run; continue; }
  wait "$SIM_PID" || { echo "the device lost the link:" >&2; cat "$dir/sim.err" >&2; status=1; }
  SIM_PID=""
  stop_program
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')
  growth=$((at_last - at_first))
  printf '%-8s resident memory at the first link %d KiB, after %d replugs %d KiB, after %d %d KiB: %+d KiB (%+.2f KiB a replug; %s s)\n' \
    "$PROGRAM_KIND" "$at_start" "$first" "$at_first" "$replugs" "$at_last" "$growth" \
    "$(awk -v g="$growth" -v n=$((replugs - first)) 'BEGIN { print g / n }')" "$seconds"
  if [ "${growth#-}" -lt "$limit_kib" ]; then
    echo "  ok (less than $limit_kib KiB)"
  else
    echo "  GREW (limit: less than $limit_kib KiB)"
    status=1
  fi
done
exit $status
