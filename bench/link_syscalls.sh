#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# System calls of the shipped program per round trip of the link: kivrolink
# (Qt's offscreen platform) against kivro-sim on a pseudo-terminal; perf stat
# counts the program's system calls (all threads) from after the connection
# handshake until the device has sent a document and copied it back. A round
# trip has exactly one one-byte write by the program (the byte it sends, or
# its echo of the device's byte), so those writes count the round trips. Every round trip needs one
# write (the byte or its echo), one read and at most one wait (poll) in the
# program: three. While the device answers at once the read waits itself (the
# port's brief wait), so most round trips take two.
#
#   bench/link_syscalls.sh [--build DIR] [--bytes N] [--platform offscreen|xcb]
#
# Exit code 1 when the program needs more than three system calls a round trip.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
bytes=65536
platform=offscreen
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --bytes) bytes="$2"; shift 2 ;;
    --platform) platform="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--bytes N] [--platform offscreen|xcb]" >&2; exit 2 ;;
  esac
done
command -v perf >/dev/null || { echo "needs perf (package linux-perf)" >&2; exit 2; }
# shellcheck source=bench/program_run.sh
. "$repo/bench/program_run.sh"
need_targets "$build" kivrolink kivro-sim

work="$(mktemp -d)"
TRACE_PID=""
trap '[ -n "$TRACE_PID" ] && kill "$TRACE_PID" 2>/dev/null; stop_program_run; rm -rf "$work"' EXIT
start_display "$platform"

yes 'Zeile fuer Zeile schickt der kivro ein langes Dokument.' | tr '\n' '\r' | head -c "$bytes" >"$work/document.bin" || true
{
  echo "connect 30000"
  echo "idle 3000"  # perf attaches meanwhile
  echo "send-document \"$work/document.bin\""
  for c in 'char:*' . k v r thumb thumb+k thumb+j; do echo "chord \"$c\""; done
  echo "expect-received 1"
  echo "idle 2000"  # perf lets go meanwhile
  echo "quit"
} >"$work/device.kvs"

wait_for_line() {  # until kivro-sim has finished line $1 of its script
  local i
  for i in $(seq 6000); do
    grep -q "s for line $1: " "$work/sim.err" 2>/dev/null && return 0
    kill -0 "$SIM_PID" 2>/dev/null || { echo "kivro-sim ended early:" >&2; cat "$work/sim.err" >&2; exit 1; }
    sleep 0.05
  done
  echo "kivro-sim did not get past line $1" >&2
  exit 1
}

start_sim "$work" "$work/device.kvs"
start_program "$work" "$SIM_PTY" switch_binary=true switch_ansi=false
wait_for_line 1
perf stat -x, -o "$work/counts" -p "$PROGRAM_PID" -e raw_syscalls:sys_enter \
  -e syscalls:sys_enter_write --filter 'count == 1' -e syscalls:sys_enter_write \
  -e syscalls:sys_enter_read -e syscalls:sys_enter_poll -e syscalls:sys_enter_ppoll -e task-clock 2>/dev/null &
TRACE_PID=$!
wait_for_line 11
kill -INT "$TRACE_PID"
wait "$TRACE_PID" 2>/dev/null || true
TRACE_PID=""
wait "$SIM_PID" || { echo "the transfers failed:" >&2; cat "$work/sim.err" >&2; exit 1; }
SIM_PID=""
stop_program

awk -F, -v bytes="$bytes" '
  /^[0-9]/ {
    k++
    if (k == 1) total = $1; else if (k == 2) trips = $1
    else if ($3 == "task-clock") cpu_ms = $1
    else { sub(/^syscalls:sys_enter_/, "", $3); n[$3] = $1 }
  }
  END {
    if (trips == 0) { print "no round trips seen"; exit 1 }
    printf "document of %d bytes there and back: %d round trips, %d system calls in the program\n", bytes, trips, total
    for (name in n) printf "  %-6s %9d  %.3f a round trip\n", name, n[name], n[name] / trips
    printf "  other  %9d  %.3f a round trip\n", total - n["write"] - n["read"] - n["poll"] - n["ppoll"],
      (total - n["write"] - n["read"] - n["poll"] - n["ppoll"]) / trips
    printf "CPU time of the program per round trip: %.1f us\n", 1000 * cpu_ms / trips
    per = total / trips
    printf "system calls per round trip: %.3f (at most 3: one write, one read, one wait)\n", per
    printf "syscalls_per_round_trip=%.3f\n", per
    exit !(per <= 3.0)
  }' "$work/counts"
