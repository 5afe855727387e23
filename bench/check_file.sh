#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The analysis of a file before it is sent: check_file on a 100 MiB text file
# side by side with `cat file > /dev/null` (one whole process each, in turn;
# expected: at least 0.9 of the speed of cat), once with the text in
# Windows-1252 and once in UTF-8 (the same text, read as UTF-8 by the
# analysis), all four in one run.
#
#   bench/check_file.sh [--build DIR] [--runs N] [--mib N]
#
# Exit code 1 when a ratio is below 0.9.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
runs=30
mib=100
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --mib) mib="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--runs N] [--mib N]" >&2; exit 2 ;;
  esac
done

[ -n "${EPOCHREALTIME:-}" ] || { echo "needs bash 5 (EPOCHREALTIME)" >&2; exit 2; }
if [ ! -x "$build/bench/check_file_driver" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" --target check_file_driver -j2 >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/text.txt"
# German text lines with umlauts (Windows-1252) and CR LF line ends.
yes $'Der kivro liest den Brief vor, Zeile f\xfcr Zeile, mit Umlauten \xe4\xf6\xfc.\r' | head -c $((mib << 20)) >"$file" || true
utf8_file="$work/text-utf8.txt"
iconv -f WINDOWS-1252 -t UTF-8 "$file" >"$utf8_file"
cat "$file" "$utf8_file" >/dev/null  # all read from the page cache

echo "== check_file on $mib MiB of text against cat, Windows-1252 and UTF-8, $runs interleaved runs each"
# One cat, one analysis, in turn, for each file, so that a busy moment of the
# machine hits all alike; each run is a whole process start, timed without a
# fork of its own ($EPOCHREALTIME). The medians are compared.
now_us() { local t="${EPOCHREALTIME/./}"; echo "${t#0}"; }
: >"$work/cat.txt"; : >"$work/cf.txt"; : >"$work/cat8.txt"; : >"$work/cf8.txt"
for _ in $(seq 3); do
  cat "$file" "$utf8_file" >/dev/null
  "$build/bench/check_file_driver" "$file" >/dev/null; "$build/bench/check_file_driver" "$utf8_file" >/dev/null
done
for _ in $(seq "$runs"); do
  t0="$(now_us)"; cat "$file" >/dev/null; t1="$(now_us)"
  "$build/bench/check_file_driver" "$file" >/dev/null; t2="$(now_us)"
  cat "$utf8_file" >/dev/null; t3="$(now_us)"
  "$build/bench/check_file_driver" "$utf8_file" >/dev/null; t4="$(now_us)"
  echo $((t1 - t0)) >>"$work/cat.txt"; echo $((t2 - t1)) >>"$work/cf.txt"
  echo $((t3 - t2)) >>"$work/cat8.txt"; echo $((t4 - t3)) >>"$work/cf8.txt"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v a="$1" 'BEGIN { printf "%.1f", a / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
cat_us="$(median "$work/cat.txt")"; check_us="$(median "$work/cf.txt")"
cat8_us="$(median "$work/cat8.txt")"; check8_us="$(median "$work/cf8.txt")"
cf_ratio="$(ratio "$cat_us" "$check_us")"
cf8_ratio="$(ratio "$cat8_us" "$check8_us")"
# Also the CPU time of the best of five rounds in one process each: steadier
# than the clock when other work shares the machine.
"$build/bench/check_file_driver" "$file" --rounds 5 | sed -n 's/^\(kind\|size\|utf8\|cpu_seconds\)=/check_file_&/p'
"$build/bench/check_file_driver" "$utf8_file" --rounds 5 |
  sed -n 's/^\(kind\|size\|utf8\|cpu_seconds\)=/check_file_utf8_text_&/p'
echo "bytes_windows_1252=$(stat -c %s "$file") bytes_utf8=$(stat -c %s "$utf8_file")"
echo "cat_median_ms=$(ms "$cat_us") check_file_median_ms=$(ms "$check_us") check_file_ratio=$cf_ratio"
echo "cat_utf8_median_ms=$(ms "$cat8_us") check_file_utf8_median_ms=$(ms "$check8_us") check_file_utf8_ratio=$cf8_ratio"
echo "check_file_utf8_against_windows_1252=$(ratio "$check8_us" "$check_us") (time, UTF-8 text / Windows-1252 text)"

status=0
if awk -v r="$cf_ratio" 'BEGIN { exit !(r >= 0.9) }'; then
  echo "check_file: ok (ratio $cf_ratio >= 0.9)"
else
  echo "check_file: TOO SLOW (ratio $cf_ratio < 0.9)"; status=1
fi
if awk -v r="$cf8_ratio" 'BEGIN { exit !(r >= 0.9) }'; then
  echo "check_file on UTF-8: ok (ratio $cf8_ratio >= 0.9)"
else
  echo "check_file on UTF-8: TOO SLOW (ratio $cf8_ratio < 0.9)"; status=1
fi
exit $status
