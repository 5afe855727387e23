#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window belongs to the desktop: under a window manager (openbox) on a
# private X server, KivroLink's window has the class of its desktop file
# (WM_CLASS, as StartupWMClass says) and an icon (_NET_WM_ICON); F1 opens the
# help window at a size where its text can be read. The simulated device on a
# pseudo-terminal keeps the port open, so no message box is in the way.
#
#   tests/demo/check_desktop.sh BUILD_DIR GRAB_WINDOW [--screenshots DIR]
#
# --screenshots keeps main-window.png and help-window.png in DIR (docs/).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 grab=$2
shift 2
shots=""
[ "${1:-}" = --screenshots ] && shots=$2
for tool in Xvfb openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (see scripts/install-deps.sh --test)"; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-desktop.XXXXXX")
pids=()
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap finish EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
wait_for() {  # seconds, command...
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> "$tmp/display" 2> "$tmp/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$tmp/display" || { cat "$tmp/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
openbox --sm-disable > "$tmp/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

# The device: connected, then idle for as long as the check runs.
mkfifo "$tmp/device"
"$build/sim/kivro-sim" - < "$tmp/device" > "$tmp/sim.out" 2>&1 &
pids+=($!)
exec 4> "$tmp/device"
echo "connect 30000" >&4
wait_for 10 grep -q '^pty: ' "$tmp/sim.out" || { cat "$tmp/sim.out"; echo "FAIL: no simulator"; exit 1; }
pty=$(sed -n 's/^pty: //p' "$tmp/sim.out" | head -n 1)
mkdir -p "$tmp/files/Briefe"
printf 'Hallo\r\n' > "$tmp/files/Einkaufsliste.txt"
printf '[global]\ncom_num=1\nsw_hs=true\nstartpath=%s\n\n[ports]\nCOM1=%s\n' "$tmp/files" "$pty" > "$tmp/kivro_link.ini"

version=$("$build/src/app/kivrolink" --version | cut -d' ' -f2)
KIVRO_STATUS_LOG="$tmp/status.log" "$build/src/app/kivrolink" --settings "$tmp/kivro_link.ini" > "$tmp/kivrolink.log" 2>&1 &
pids+=($!)
main=$(wait_for 20 xdotool search --sync --name "^KivroLink $version\$" 2>/dev/null | head -n 1 || true)
[ -n "$main" ] || main=$(xdotool search --name "^KivroLink $version\$" | head -n 1 || true)
[ -n "$main" ] || { cat "$tmp/kivrolink.log"; echo "FAIL: no window \"KivroLink $version\""; exit 1; }
wait_for 30 grep -q "Status: Verbindung aktiv" "$tmp/status.log" || fail "the link did not come up"

desktop_id=$(basename "$source_dir/data/"*.desktop.in .desktop.in)
wm_class=$(xprop -id "$main" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$source_dir/data/$desktop_id.desktop.in")
echo "WM_CLASS class: $wm_class; desktop file: $desktop_id; StartupWMClass: $startup_class"
[ "$wm_class" = "$desktop_id" ] || fail "the window's class $wm_class is not the desktop file's name $desktop_id"
[ "$startup_class" = "$wm_class" ] || fail "StartupWMClass=$startup_class, the window's class $wm_class"
icon=$(xprop -id "$main" _NET_WM_ICON | grep -c 'Icon (' || true)
echo "_NET_WM_ICON: $icon sizes"
[ "$icon" -ge 1 ] || fail "no _NET_WM_ICON on the window"

# F1: the help window, at a size where its text can be read.
xdotool windowactivate --sync "$main" key F1 || true
help=$(wait_for 10 xdotool search --name '^Hilfe$' 2>/dev/null | head -n 1 || true)
[ -n "$help" ] || help=$(xdotool search --name '^Hilfe$' | head -n 1 || true)
if [ -z "$help" ]; then
  fail "F1 opened no window \"Hilfe\""
else
  width=$(xwininfo -id "$help" | sed -n 's/^ *Width: //p') height=$(xwininfo -id "$help" | sed -n 's/^ *Height: //p')
  echo "help window: ${width}x${height}"
  [ "$width" -ge 480 ] && [ "$height" -ge 400 ] || fail "the help window opens at ${width}x${height}"
  [ "$(xprop -id "$help" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')" = "$desktop_id" ] || fail "the help window's class"
fi

if [ -n "$shots" ]; then
  sleep 1  # the last repaint
  "$grab" "Hilfe" "$shots/help-window.png" || fail "no picture of the help window"
  # Esc in the help text hides it (in the main window it would end the program).
  [ -n "$help" ] && xdotool windowactivate --sync "$help" key Escape 2>/dev/null || true
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 1
  "$grab" "KivroLink $version" "$shots/main-window.png" || fail "no picture of the main window"
fi

[ "$failed" -eq 0 ] && echo "the window belongs to the desktop: class $wm_class, an icon, a readable help window"
exit "$failed"
