#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Documents converted for the device: a 300-page .docx and a 300-page PDF
# (German text, about 3 KB a page). For each, side by side:
#   - the converter run alone on the file, as the program runs it (pandoc
#     --sandbox to plain text; pdftotext -enc UTF-8), wall time and peak memory;
#   - the whole copy request in the shipped program against kivro-sim (the
#     device user presses copy: the file is converted and counted, the device
#     is asked for its memory and hears the question), wall time from the
#     device's key command to the question, and the program's own peak memory
#     (VmHWM of kivrolink; the converter is a child of its own), with the
#     converter in its sandbox (bubblewrap) as the program runs it;
#   - the same request with the converter run as it is (the program's PATH
#     without bubblewrap, as where it is not installed);
#   - the second copy request on the same file, its text taken from the cache.
# Medians of --runs rounds (default 5), alone and in the program in turn.
#
#   bench/convert_documents.sh [--build DIR] [--runs N] [--pages N]
#
# Exit code 1 when the request in the sandbox takes more than the converter
# alone plus 1 s, or the request from the cache more than 1 s.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
runs=5
pages=300
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --pages) pages="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--runs N] [--pages N]" >&2; exit 2 ;;
  esac
done
. "$repo/bench/program_run.sh"
for tool in pandoc pdftotext bwrap /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh)" >&2; exit 2; }
done
need_targets "$build" kivrolink kivro-sim make_documents

work="$(mktemp -d)"
trap 'stop_program_run; rm -rf "$work"' EXIT
docs="$work/docs"
mkdir -p "$docs"
"$build/bench/make_documents" --pages "$pages" --markdown "$work/long.md" --pdf "$docs/bericht.pdf"
pandoc -f markdown "$work/long.md" -o "$docs/bericht.docx"
start_display offscreen
# The converters without bubblewrap beside them.
mkdir -p "$work/plain-bin"
ln -s "$(command -v pandoc)" "$(command -v pdftotext)" "$work/plain-bin/"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The converter alone: "seconds kilobytes".
alone() {
  local file="$1"
  case "$file" in
    *.pdf) /usr/bin/time -f '%e %M' -o "$work/time" pdftotext -enc UTF-8 -eol unix "$file" - >/dev/null ;;
    *) LC_ALL=C.UTF-8 /usr/bin/time -f '%e %M' -o "$work/time" pandoc --sandbox -f docx -t plain --wrap=none "$file" >/dev/null ;;
  esac
  cat "$work/time"
}

# Two copy requests on FILE in the program, each answered "no", the
# converter in its sandbox (or with "plain" as it is): prints
# "first_seconds second_seconds program_peak_kilobytes".
in_program() {
  local file="$1" how="${2:-sandbox}" dir="$work/run"
  rm -rf "$dir"
  mkdir -p "$dir"
  {
    echo "connect 30000"
    echo "speech-ms 0"
    echo "memory 2000000000 2000000000 0"
    echo "chord thumb+k"
    echo "chord thumb+n"
    echo "chord thumb+k"
    echo "chord thumb+n"
    echo "quit"
  } >"$dir/device.kvs"
  mkdir -p "$dir/start"
  cp "$file" "$dir/start/"
  start_sim "$dir" "$dir/device.kvs"
  if [ "$how" = plain ]; then
    PROGRAM_PATH="$work/plain-bin" start_program "$dir" "$SIM_PTY" "convert_documents=true"
  else
    start_program "$dir" "$SIM_PTY" "convert_documents=true"
  fi
  wait "$SIM_PID" || { echo "kivro-sim failed:" >&2; cat "$dir/sim.err" "$dir/sim.out" >&2; exit 1; }
  SIM_PID=""
  local peak
  peak="$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$PROGRAM_PID/status")"
  stop_program
  grep -q 'spricht: ja, nein, Abbruch?' "$dir/sim.out" || { echo "no question asked:" >&2; cat "$dir/sim.out" >&2; exit 1; }
  echo "$(step_seconds "$dir" 4) $(step_seconds "$dir" 6) $peak"
}

status=0
for file in "$docs/bericht.docx" "$docs/bericht.pdf"; do
  : >"$work/alone" ; : >"$work/program" ; : >"$work/plain"
  for _ in $(seq "$runs"); do
    alone "$file" >>"$work/alone"
    in_program "$file" >>"$work/program"
    in_program "$file" plain >>"$work/plain"
  done
  a_s="$(cut -d' ' -f1 "$work/alone" | median)"; a_kb="$(cut -d' ' -f2 "$work/alone" | median)"
  p_s="$(cut -d' ' -f1 "$work/program" | median)"; c_s="$(cut -d' ' -f2 "$work/program" | median)"
  p_kb="$(cut -d' ' -f3 "$work/program" | median)"
  u_s="$(cut -d' ' -f1 "$work/plain" | median)"
  name="$(basename "$file")"
  echo "== $name ($(stat -c %s "$file") bytes, $pages pages), medians of $runs"
  printf '  converter alone:            %6.2f s  peak %7d KiB\n' "$a_s" "$a_kb"
  printf '  copy request in kivrolink:  %6.2f s  peak %7d KiB (kivrolink itself), converter in its sandbox\n' "$p_s" "$p_kb"
  printf '  the same without sandbox:   %6.2f s\n' "$u_s"
  # Each round's request against the converter alone run just before it.
  share="$(paste -d' ' "$work/program" "$work/alone" | awk '{ print $1 - $4 }' | median)"
  plain_share="$(paste -d' ' "$work/plain" "$work/alone" | awk '{ print $1 - $4 }' | median)"
  printf '  our share:                  %6.2f s  in the sandbox, %.2f s without (medians of the rounds'"'"' differences)\n' \
    "$share" "$plain_share"
  printf '  second request (cache):     %6.2f s\n' "$c_s"
  awk -v s="$share" -v c="$c_s" 'BEGIN { exit !(s <= 1.0 && c <= 1.0) }' || status=1
done
exit $status
