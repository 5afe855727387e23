#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The analysis of a file before it is sent: check_file on 100 MiB of text side
# by side with `cat file > /dev/null` (one whole process each, in turn;
# expected: at least 0.9 of the speed of cat), for four texts: German lines
# in Windows-1252, the same lines in paragraphs (a blank line, CR LF CR LF,
# after one to six lines), the lines in UTF-8 (read as UTF-8 by the
# analysis), and UTF-8 lines of which about every third has typographic
# quotes, a dash and the euro sign (three bytes each in UTF-8).
#
#   bench/check_file.sh [--build DIR] [--runs N] [--mib N] [--small-writes]
#                       [--against DRIVER]
#
# The files are written in pieces of 4 MiB, so that the page cache holds them
# in large pieces, as it holds a file read from the disk or copied: cat then
# reads about twice as fast as from a file just written a few kilobytes at a
# time. --small-writes writes them as `head` does (8 KiB at a time; the
# figures of earlier evenings). --against times a second check_file driver
# (another build) in the same rounds.
#
# Exit code 1 when a ratio is below 0.9.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
runs=30
mib=100
block=4M
against=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --mib) mib="$2"; shift 2 ;;
    --small-writes) block=8K; shift ;;
    --against) against="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--runs N] [--mib N] [--small-writes] [--against DRIVER]" >&2; exit 2 ;;
  esac
done

[ -n "${EPOCHREALTIME:-}" ] || { echo "needs bash 5 (EPOCHREALTIME)" >&2; exit 2; }
if [ ! -x "$build/bench/check_file_driver" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" --target check_file_driver -j2 >/dev/null
fi
driver="$build/bench/check_file_driver"
[ -z "$against" ] || [ -x "$against" ] || { echo "no driver at $against" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bytes=$((mib << 20))
line=$'Der kivro liest den Brief vor, Zeile f\xfcr Zeile, mit Umlauten \xe4\xf6\xfc.\r'
write() { dd of="$1" bs="$block" iflag=fullblock status=none; }
# The text of a 1 MiB part, whole lines, written $mib times into one file (a
# character cut in two would make a UTF-8 text Windows-1252).
repeat_part() {
  for _ in $(seq "$mib"); do cat "$1"; done | write "$2"
  rm "$1"
}
# German text lines with umlauts (Windows-1252) and CR LF line ends.
yes "$line" | head -c "$bytes" | write "$work/lines.txt" || true
# The same lines in paragraphs of one to six lines.
LC_ALL=C awk -v line="$line" 'BEGIN {
  srand(7)
  while (n < 1048576) {
    k = 1 + int(rand() * 6)
    for (i = 0; i < k; i++) { printf "%s\n", line; n += length(line) + 1 }
    printf "\r\n"; n += 2
  } }' >"$work/part.txt"
repeat_part "$work/part.txt" "$work/paragraphs.txt"
iconv -f WINDOWS-1252 -t UTF-8 "$work/lines.txt" | write "$work/utf8.txt"
# UTF-8 lines, some of them typographic.
typographic=$'Er sagte: \xe2\x80\x9eDer kivro liest vor\xe2\x80\x9c \xe2\x80\x93 Zeile f\xc3\xbcr Zeile, 5 \xe2\x82\xac.\r'
LC_ALL=C awk -v plain="$(printf '%s' "$line" | iconv -f WINDOWS-1252 -t UTF-8)" -v typographic="$typographic" 'BEGIN {
  srand(11)
  while (n < 1048576) { l = rand() < 0.3 ? typographic : plain; printf "%s\n", l; n += length(l) + 1 } }' >"$work/part.txt"
repeat_part "$work/part.txt" "$work/typographic.txt"
texts=(lines paragraphs utf8 typographic)
for t in "${texts[@]}"; do cat "$work/$t.txt" >/dev/null; done  # all read from the page cache

echo "== check_file on $mib MiB of text against cat (written $block at a time), $runs interleaved runs each"
# For each text in turn: one cat, one analysis (and the other driver's), so
# that a busy moment of the machine hits all alike; each run is a whole
# process start, timed without a fork of its own ($EPOCHREALTIME). The
# medians are compared.
now_us() { local t="${EPOCHREALTIME/./}"; echo "${t#0}"; }
for _ in $(seq 3); do
  for t in "${texts[@]}"; do
    cat "$work/$t.txt" >/dev/null; "$driver" "$work/$t.txt" >/dev/null
    [ -z "$against" ] || "$against" "$work/$t.txt" >/dev/null
  done
done
for _ in $(seq "$runs"); do
  for t in "${texts[@]}"; do
    t0="$(now_us)"; cat "$work/$t.txt" >/dev/null; t1="$(now_us)"
    "$driver" "$work/$t.txt" >/dev/null; t2="$(now_us)"
    echo $((t1 - t0)) >>"$work/$t.cat"; echo $((t2 - t1)) >>"$work/$t.cf"
    if [ -n "$against" ]; then
      "$against" "$work/$t.txt" >/dev/null; t3="$(now_us)"
      echo $((t3 - t2)) >>"$work/$t.other"
    fi
  done
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v a="$1" 'BEGIN { printf "%.1f", a / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

status=0
for t in "${texts[@]}"; do
  # The CPU time of the best of five rounds in one process: steadier than the
  # clock when other work shares the machine.
  "$driver" "$work/$t.txt" --rounds 5 | sed -n "s/^\(kind\|size\|utf8\|cpu_seconds\)=/${t}_&/p" | paste -sd ' '
  cat_us="$(median "$work/$t.cat")"; cf_us="$(median "$work/$t.cf")"; r="$(ratio "$cat_us" "$cf_us")"
  echo "${t}_bytes=$(stat -c %s "$work/$t.txt") ${t}_cat_median_ms=$(ms "$cat_us") ${t}_check_file_median_ms=$(ms "$cf_us") ${t}_ratio=$r"
  if [ -n "$against" ]; then
    other_us="$(median "$work/$t.other")"
    echo "${t}_against_median_ms=$(ms "$other_us") ${t}_against_ratio=$(ratio "$cat_us" "$other_us")"
  fi
  if awk -v r="$r" 'BEGIN { exit !(r >= 0.9) }'; then
    echo "check_file on $t: ok (ratio $r >= 0.9)"
  else
    echo "check_file on $t: TOO SLOW (ratio $r < 0.9)"; status=1
  fi
done
exit $status
