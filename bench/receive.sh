#!/usr/bin/env bash
# Receiving a document from the simulated device over a pseudo-terminal:
#  1. the rate for a 1 MiB document side by side with a minimal raw echo loop
#     over the same kind of pseudo-terminal, in one run (expected: at least
#     half the echo loop's rate);
#  2. the peak memory (max RSS from /usr/bin/time -v) for a 1 MiB and an 8 MiB
#     document (expected: flat, nothing of the document held beyond a block).
#
#   bench/receive.sh [--build DIR] [--rounds N] [--small BYTES] [--large BYTES]
#
# Exit code 1 when the ratio is below 0.5 or the peak grows with the document.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
rounds=1
small=$((1 << 20))
large=$((8 << 20))
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --small) small="$2"; shift 2 ;;
    --large) large="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--rounds N] [--small BYTES] [--large BYTES]" >&2; exit 2 ;;
  esac
done

driver="$build/bench/receive_driver"
if [ ! -x "$driver" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" --target receive_driver -j2 >/dev/null
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

value() { sed -n "s/^$1=//p" "$2"; }
out="$(mktemp)"; t1="$(mktemp)"; t2="$(mktemp)"
trap 'rm -f "$out" "$t1" "$t2"' EXIT

echo "== rate: $small bytes, link and raw echo loop side by side ($rounds round(s))"
"$driver" --bytes "$small" --rounds "$rounds" --mode both >"$out"
cat "$out"
ratio="$(value ratio "$out")"

echo "== memory: max RSS receiving $small and $large bytes"
/usr/bin/time -v "$driver" --bytes "$small" --rounds 1 --mode link >/dev/null 2>"$t1"
/usr/bin/time -v "$driver" --bytes "$large" --rounds 1 --mode link >/dev/null 2>"$t2"
rss_small="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$t1")"
rss_large="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$t2")"
echo "max_rss_kib_small=$rss_small"
echo "max_rss_kib_large=$rss_large"

status=0
if awk -v r="$ratio" 'BEGIN { exit !(r >= 0.5) }'; then
  echo "rate: ok (ratio $ratio >= 0.5)"
else
  echo "rate: TOO SLOW (ratio $ratio < 0.5)"; status=1
fi
# Flat: the larger document may not cost more than 1 MiB more at its peak.
if [ $((rss_large - rss_small)) -le 1024 ]; then
  echo "memory: flat (+$((rss_large - rss_small)) KiB for $(((large - small) >> 10)) KiB more document)"
else
  echo "memory: GROWS (+$((rss_large - rss_small)) KiB)"; status=1
fi
exit $status
