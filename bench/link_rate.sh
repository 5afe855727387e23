#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The link's rate in the shipped program: kivrolink (Qt's offscreen platform,
# its own serial port and event loop) against kivro-sim on a pseudo-terminal,
# side by side with a minimal raw echo loop over a pseudo-terminal between two
# processes (bench/echo_loop.cpp: one write, one blocking read a round trip).
#
# Each round: the echo loop with the device sending, one program run (the
# device sends a document, then copies it back from the PC in binary mode),
# the echo loop with the PC sending. Each transfer is paired with the echo loop
# run next to it, in the same direction; the medians of the rounds count.
#
# The link confirms every byte (software handshake: the receiver echoes it),
# so it is bound by round trips: 64 bytes of text cost 72 round trips (a
# 68-byte data block and the 2-byte ack with its ready byte), so the protocol
# allows at most 64/72 = 0.89 of the echo loop. Like the echo loop, both sides
# make two system calls a round trip: the program takes each answer with its
# port's brief wait, kivro-sim with a blocking read its deadline cuts short.
#
#   bench/link_rate.sh [--build DIR] [--rounds N] [--bytes N] [--platform offscreen|xcb]
#
# With --platform xcb the program runs on an X server of its own (Xvfb).
# Exit code 1 when a median ratio is below 0.8.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
rounds=3
bytes=$((1 << 20))
platform=offscreen
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --bytes) bytes="$2"; shift 2 ;;
    --platform) platform="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--rounds N] [--bytes N] [--platform offscreen|xcb]" >&2; exit 2 ;;
  esac
done
# shellcheck source=bench/program_run.sh
. "$repo/bench/program_run.sh"
need_targets "$build" kivrolink kivro-sim echo_loop

work="$(mktemp -d)"
trap 'stop_program_run; rm -rf "$work"' EXIT
start_display "$platform"

# The device's byte stream: text lines ending in CR, no escape byte 0.
yes 'Zeile fuer Zeile schickt der kivro ein langes Dokument.' | tr '\n' '\r' | head -c "$bytes" >"$work/document.bin" || true

echo_rate() { "$build/bench/echo_loop" --bytes "$bytes" --from "$1" | sed -n 's/^echo_bytes_per_s=//p'; }

: >"$work/pairs"
for r in $(seq "$rounds"); do
  echo_in="$(echo_rate device)"
  program_transfers "$work/run" "$work/document.bin" "$bytes" >"$work/times"
  echo_out="$(echo_rate pc)"
  recv_s="$(sed -n 's/^receive_seconds=//p' "$work/times")"
  send_s="$(sed -n 's/^send_seconds=//p' "$work/times")"
  echo "$echo_in $recv_s $echo_out $send_s" >>"$work/pairs"
  awk -v n="$bytes" -v r="$r" -v ei="$echo_in" -v rs="$recv_s" -v eo="$echo_out" -v ss="$send_s" 'BEGIN {
    printf "round %d: device->PC %.0f B/s against echo %.0f B/s (%.3f); PC->device %.0f B/s against echo %.0f B/s (%.3f)\n",
      r, n / rs, ei, n / rs / ei, n / ss, eo, n / ss / eo }'
done

sort_median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v n="$bytes" "{ print $1 }" "$work/pairs" | sort_median; }
echo_in_med="$(col '$1')"
recv_med="$(col 'n / $2')"
ratio_in="$(col 'n / $2 / $1')"
echo_out_med="$(col '$3')"
send_med="$(col 'n / $4')"
ratio_out="$(col 'n / $4 / $3')"

echo "== medians of $rounds interleaved round(s), $bytes bytes, platform $platform"
printf 'device->PC: link %.0f B/s, echo loop %.0f B/s, ratio %.3f (protocol ceiling 0.889)\n' "$recv_med" "$echo_in_med" "$ratio_in"
printf 'PC->device: link %.0f B/s, echo loop %.0f B/s, ratio %.3f (protocol ceiling 0.889)\n' "$send_med" "$echo_out_med" "$ratio_out"
echo "receive_ratio=$ratio_in"
echo "send_ratio=$ratio_out"
status=0
for r in "$ratio_in" "$ratio_out"; do
  awk -v r="$r" 'BEGIN { exit !(r >= 0.8) }' || status=1
done
[ $status -eq 0 ] && echo "ok (both at least 0.8)" || echo "TOO SLOW (a ratio below 0.8)"
exit $status
