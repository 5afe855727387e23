#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The peak memory of receiving a document (max RSS from /usr/bin/time -v) for
# a 1 MiB and an 8 MiB document from the simulated device over a
# pseudo-terminal (expected: flat, nothing of the document held beyond a piece
# of the file being written).
#
#   bench/receive_memory.sh [--build DIR] [--small BYTES] [--large BYTES]
#
# Exit code 1 when the peak grows with the document.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
small=$((1 << 20))
large=$((8 << 20))
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --small) small="$2"; shift 2 ;;
    --large) large="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--small BYTES] [--large BYTES]" >&2; exit 2 ;;
  esac
done

driver="$build/bench/receive_driver"
if [ ! -x "$driver" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" --target receive_driver -j2 >/dev/null
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

t1="$(mktemp)"; t2="$(mktemp)"
trap 'rm -f "$t1" "$t2"' EXIT

echo "== memory: max RSS receiving $small and $large bytes"
/usr/bin/time -v "$driver" --bytes "$small" >/dev/null 2>"$t1"
/usr/bin/time -v "$driver" --bytes "$large" >/dev/null 2>"$t2"
rss_small="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$t1")"
rss_large="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$t2")"
echo "max_rss_kib_small=$rss_small"
echo "max_rss_kib_large=$rss_large"

# Flat: the larger document may not cost more than 1 MiB more at its peak.
if [ $((rss_large - rss_small)) -le 1024 ]; then
  echo "memory: flat (+$((rss_large - rss_small)) KiB for $(((large - small) >> 10)) KiB more document)"
else
  echo "memory: GROWS (+$((rss_large - rss_small)) KiB)"
  exit 1
fi
