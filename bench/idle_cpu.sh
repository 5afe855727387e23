#!/usr/bin/env bash
# No wait spins: runs the core with its port open on a pseudo-terminal whose
# other end stays silent, so that the main loop retries the connection
# handshake for the whole run, and reports the CPU time it takes per wall
# second. Expected: far below 1 % of one core. Also checks that every handshake
# attempt still ends on time (t = 1000 units: 900 to 950 ms, at most one 50 ms
# tick late).
#
#   bench/idle_cpu.sh [--build DIR] [--seconds N] [--hw]
#
# Exit code 1 when the CPU share is above 1 % or an attempt was off its time.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
seconds=10
hw=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --hw) hw="--hw"; shift ;;
    *) echo "usage: $0 [--build DIR] [--seconds N] [--hw]" >&2; exit 2 ;;
  esac
done
[ "$seconds" -ge 4 ] || { echo "--seconds: at least 4" >&2; exit 2; }

driver="$build/bench/idle_cpu_driver"
if [ ! -x "$driver" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" --target idle_cpu_driver -j2 >/dev/null
fi

out="$(mktemp)"
trap 'rm -f "$out"' EXIT

# utime + stime of a running process, in clock ticks (fields 14 and 15 of
# /proc/PID/stat, counted after the command name in parentheses).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now() { date +%s.%N; }

"$driver" "$seconds" $hw >"$out" &
pid=$!
# Leave out the start-up second; sample the steady state from outside.
sleep 1
c1="$(cpu_ticks "$pid")"; t1="$(now)"
sleep "$((seconds - 2))"
c2="$(cpu_ticks "$pid")"; t2="$(now)"
wait "$pid"

hz="$(getconf CLK_TCK)"
val() { sed -n "s/^$1=//p" "$out"; }

awk -v c1="$c1" -v c2="$c2" -v t1="$t1" -v t2="$t2" -v hz="$hz" \
    -v self="$(val cpu_percent_of_one_core)" -v wall="$(val wall_seconds)" \
    -v hs="$(val handshake)" -v n="$(val handshake_attempts)" \
    -v lo="$(val attempt_ms_min)" -v mean="$(val attempt_ms_mean)" -v hi="$(val attempt_ms_max)" \
    -v polls="$(val polls_per_second)" -v gap="$(val longest_tick_gap_ms)" '
BEGIN {
  pct = 100 * (c2 - c1) / hz / (t2 - t1)
  printf "port open, device silent, %s handshake, %.1f s\n", hs, wall
  printf "CPU (from /proc, %.1f s of steady state): %.3f %% of one core (counted in steps of %.3f %%)\n", t2 - t1, pct, 100 / hz / (t2 - t1)
  printf "CPU (the driver'"'"'s own getrusage, whole run): %.3f %% of one core\n", self
  printf "poll() calls per second: %.1f; longest gap between 50 ms ticks: %.1f ms\n", polls, gap
  printf "handshake attempts: %d, each %.1f to %.1f ms (mean %.1f); limit 900 to 950 ms, one tick of grace\n", n, lo, hi, mean
  bad = 0
  if (pct > 1.0 || self > 1.0) { print "FAIL: above 1 % of one core"; bad = 1 }
  if (n < 1 || lo < 850 || hi > 1000) { print "FAIL: a handshake attempt was off its time"; bad = 1 }
  if (!bad) print "ok"
  exit bad
}'
