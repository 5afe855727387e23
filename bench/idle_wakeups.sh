#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shipped program at rest: how often kivrolink (Qt's offscreen platform)
# wakes up, counted as the times its threads went to sleep
# (voluntary_ctxt_switches in /proc/PID/task/*/status), and the CPU time it
# takes, over a steady stretch of each of three states:
#  1. no port (the configured device does not exist): nothing to wait for,
#     goal 0 wake-ups a second, at most 1;
#  2. the port open, no device answering: the connection handshake is retried,
#     one attempt every t = 1000 units (900 to 950 ms), at most 3 wake-ups a
#     second; each attempt's length is taken from the program's writes of the
#     hello byte (strace, afterwards) and must stay within 50 ms of that;
#  3. the link up and the device idle, keeping it alive with a ready block
#     every second: at most 10 wake-ups a second.
# Each state is measured for the window program and, right after it, for
# kivrolink-headless (no display, no GUI library), with the resident memory
# of each at the end of the stretch; the limits hold for both.
#
#   bench/idle_wakeups.sh [--build DIR] [--seconds N] [--platform offscreen|xcb] [--programs "window headless"]
#
# Exit code 1 when a state wakes more often than allowed or an attempt was off
# its time.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
seconds=10
platform=offscreen
programs="window headless"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --platform) platform="$2"; shift 2 ;;
    --programs) programs="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--seconds N] [--platform offscreen|xcb] [--programs \"window headless\"]" >&2; exit 2 ;;
  esac
done
[ "$seconds" -ge 4 ] || { echo "--seconds: at least 4" >&2; exit 2; }
command -v strace >/dev/null || { echo "needs strace" >&2; exit 2; }
# shellcheck source=bench/program_run.sh
. "$repo/bench/program_run.sh"
need_targets "$build" kivrolink kivrolink-headless kivro-sim

work="$(mktemp -d)"
trap 'stop_program_run; rm -rf "$work"' EXIT
start_display "$platform"

# Sleeps of all threads of $1 so far, and its CPU time in clock ticks.
sleeps() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
hz="$(getconf CLK_TCK)"

# Samples the running program for `seconds` after a second of settling;
# prints "<wake-ups a second> <CPU % of one core> <resident memory in KiB>".
sample() {
  local pid="$1" s1 s2 c1 c2 t1 t2 rss
  sleep 1
  s1="$(sleeps "$pid")"; c1="$(cpu_ticks "$pid")"; t1="$EPOCHREALTIME"
  sleep "$seconds"
  s2="$(sleeps "$pid")"; c2="$(cpu_ticks "$pid")"; t2="$EPOCHREALTIME"
  rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")"
  awk -v s="$((s2 - s1))" -v c="$((c2 - c1))" -v a="$t1" -v b="$t2" -v hz="$hz" -v r="$rss" \
    'BEGIN { printf "%.2f %.3f %d\n", s / (b - a), 100 * c / hz / (b - a), r }'
}

status=0
judge() {  # name, figure, limit
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then echo "  ok ($2 <= $3)"; else echo "  TOO MANY ($2 > $3)"; status=1; fi
}

for PROGRAM_KIND in $programs; do
echo "##### $PROGRAM_KIND"
  echo "== 1. no port"
  mkdir -p "$work/$PROGRAM_KIND/noport"
  start_program "$work/$PROGRAM_KIND/noport" /dev/kivro-no-such-device
  read -r w c r < <(sample "$PROGRAM_PID")
  echo "wake-ups a second: $w; CPU: $c % of one core; resident memory: $r KiB"
  judge "no port" "$w" 1
  stop_program

  echo "== 2. port open, no device"
  mkdir -p "$work/$PROGRAM_KIND/silent"
  # The device's end stays open and says nothing.
  printf 'silent %d\nquit\n' $(((2 * seconds + 8) * 1000)) >"$work/$PROGRAM_KIND/silent/device.kvs"
  start_sim "$work/$PROGRAM_KIND/silent" "$work/$PROGRAM_KIND/silent/device.kvs"
  start_program "$work/$PROGRAM_KIND/silent" "$SIM_PTY"
  read -r w c r < <(sample "$PROGRAM_PID")
  echo "wake-ups a second: $w; CPU: $c % of one core; resident memory: $r KiB"
  judge "port open" "$w" 3
  # Then the attempts' times, from the program's writes (strace stops it only for those).
  timeout "$seconds" strace -qq -f -tt --seccomp-bpf -e trace=write -e signal=none -p "$PROGRAM_PID" \
    -o "$work/$PROGRAM_KIND/silent/trace" 2>/dev/null || true
  # Each attempt begins with the hello byte 165 (octal 245).
  awk '/write\([0-9]+, "\\245", 1\)/ {
         split($2, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3]
         if (last) { d = (s - last) * 1000; n++; sum += d; if (!lo || d < lo) lo = d; if (d > hi) hi = d }
         last = s
       }
       END {
         if (n == 0) { print "no handshake attempts seen"; exit 1 }
         printf "handshake attempts: %d, each %.1f to %.1f ms (mean %.1f); limit t = 1000 units: 900 to 950 ms\n", n, lo, hi, sum / n
         if (lo < 900 - 50 || hi > 950 + 50) { print "  OFF TIME (more than 50 ms outside)"; exit 1 }
         print "  ok (within 50 ms)"
       }' "$work/$PROGRAM_KIND/silent/trace" || status=1
  stop_program
  kill "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  SIM_PID=""

  echo "== 3. link up, the device idle with its keep-alive"
  mkdir -p "$work/$PROGRAM_KIND/idle"
  printf 'connect 30000\nidle %d\nquit\n' $(((seconds + 4) * 1000)) >"$work/$PROGRAM_KIND/idle/device.kvs"
  start_sim "$work/$PROGRAM_KIND/idle" "$work/$PROGRAM_KIND/idle/device.kvs"
  start_program "$work/$PROGRAM_KIND/idle" "$SIM_PTY"
  for _ in $(seq 600); do grep -q "for line 1: " "$work/$PROGRAM_KIND/idle/sim.err" && break; sleep 0.05; done
  grep -q "for line 1: " "$work/$PROGRAM_KIND/idle/sim.err" || { echo "no connection:" >&2; cat "$work/$PROGRAM_KIND/idle/sim.err" >&2; exit 1; }
  read -r w c r < <(sample "$PROGRAM_PID")
  echo "wake-ups a second: $w; CPU: $c % of one core; resident memory: $r KiB"
  judge "link up" "$w" 10
  wait "$SIM_PID" || { echo "the device lost the link:" >&2; cat "$work/$PROGRAM_KIND/idle/sim.err" >&2; status=1; }
  SIM_PID=""
  stop_program
done
exit $status
