#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the demo (scripts/demo.sh --once) with the real programs on a private
# X server (Xvfb) for its whole script and checks that every step was
# answered: the simulator ran through (each chord waits for the PC to finish
# the command), the texts each step stands for were spoken, the device took
# the copied file and the PC stored the device's document. A stand-in
# espeak-ng writes down what the device was to say aloud. In the middle of the
# demo a picture of the window is taken. A second, silent run (--stumm) must
# not speak.
#
#   tests/demo/check_demo.sh BUILD_DIR GRAB_WINDOW [--screenshot FILE] [--pause MS] [--work DIR]
#
# --screenshot keeps the picture in FILE (for docs/); --pause is the pause
# between the device's steps (default 300 ms); --work the demo's folder
# (default: a temporary one; the window shows its path).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 grab=$2
shift 2
screenshot="" pause=300 work=""
while [ $# -gt 0 ]; do
  case $1 in
    --screenshot) screenshot=$2; shift ;;
    --pause) pause=$2; shift ;;
    --work) work=$2; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is missing (Debian package xvfb, see scripts/install-deps.sh)"; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-demo-check.XXXXXX")
work=${work:-$tmp/work}
xvfb_pid=""
finish() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap finish EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The X server picks a free display number and tells it.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> "$tmp/display" 2> "$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

mkdir -p "$tmp/bin"
cat > "$tmp/bin/espeak-ng" <<FAKE
#!/bin/sh
printf '%s|' "\$@" >> "$tmp/spoken"
echo >> "$tmp/spoken"
FAKE
chmod +x "$tmp/bin/espeak-ng"
export PATH="$tmp/bin:$PATH"

# --- the demo, speaking ------------------------------------------------------
"$source_dir/scripts/demo.sh" "$build" --once --pause "$pause" --work "$work" > "$tmp/demo.log" 2>&1 &
demo_pid=$!
# The picture: once the device has asked to copy, in the folder Rezepte.
for _ in $(seq 1200); do
  grep -q '^== Daumen + j' "$tmp/demo.log" && break
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.05
done
"$grab" "KivroLink" "$tmp/window.png" || fail "no picture of the window"
demo_rc=0
wait "$demo_pid" || demo_rc=$?
echo "--- the demo's terminal:"
cat "$tmp/demo.log"
echo "---"
[ "$demo_rc" -eq 0 ] || fail "the demo's device did not run through (exit code $demo_rc)"

spoken=$(sed -n 's/^   kivro spricht: //p' "$tmp/demo.log")
for text in "Bitte P C -Datei auswählen" "einkaufsliste" "kvr" "gültige Informationsdatei gefunden" \
            "rezepte" "apfelkuchen" "vom P C kopieren?" "Empfangen vom P C, Verbindung ist aktiv."; do
  grep -Fxq "$text" <<<"$spoken" || fail "never spoken: $text"
done
# Each step's narration is followed by what the PC answered (the document
# from the device is answered by nothing spoken).
steps=$(grep -c '^== ' "$tmp/demo.log")
[ "$steps" -ge 15 ] || fail "only $steps steps shown"
[ -f "$work/Beispiele/Rezepte/Gruß an den PC.kvr" ] && [ -f "$work/Beispiele/Rezepte/Gruß an den PC.kvi" ] \
  || fail "the device's document was not stored: $(ls "$work/Beispiele/Rezepte")"
# Aloud: every text, in order, with the German voice.
said=$(sed 's/^-v|de|--|//; s/|$//' "$tmp/spoken" 2>/dev/null || true)
shown=$(sed -n 's/^   kivro spricht\( Zahl\)\{0,1\}: //p' "$tmp/demo.log")
[ "$said" = "$shown" ] || { fail "espeak-ng was not given every text in order"; diff <(echo "$shown") <(echo "$said") || true; }
grep -qv '^-v|de|--|' "$tmp/spoken" && fail "espeak-ng called without the German voice"

if [ -s "$tmp/window.png" ]; then
  [ "$(head -c 8 "$tmp/window.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "the picture is no PNG"
  [ -n "$screenshot" ] && cp "$tmp/window.png" "$screenshot"
fi

# --- silent: the same demo, nothing said aloud ----------------------------------
rm -f "$tmp/spoken"
"$source_dir/scripts/demo.sh" "$build" --once --stumm --pause 100 --work "$tmp/silent" > "$tmp/silent.log" 2>&1 \
  || { cat "$tmp/silent.log"; fail "the silent demo did not run through"; }
[ ! -e "$tmp/spoken" ] || fail "--stumm spoke aloud"
grep -Fq "kivro spricht: Bitte P C -Datei auswählen" "$tmp/silent.log" || fail "--stumm showed no texts"

[ "$failed" -eq 0 ] && echo "the demo ran through, every step answered"
exit "$failed"
