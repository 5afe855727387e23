#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The build without the GUI: a fresh build folder with -DKIVRO_BUILD_GUI=OFF
# is configured while CMake may find neither Qt's GUI or widget modules nor
# X11 (as on a machine without them); it holds kivrolink-headless and
# kivro-sim but not the window program, builds both, and they need no library
# of Qt's GUI, X11 or Wayland (Qt's D-Bus module, on Qt's core alone, reaches
# the desktop's RemoteDesktop portal). Neither does the kivrolink-headless of
# BUILD_DIR, built beside the window, but for libwayland-client: it types
# inside a Wayland session as the window does.
#
#   tests/install/check_no_gui.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
fresh=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-no-gui.XXXXXX")
trap 'rm -rf "$fresh"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
desktop_libraries='libQt6(Gui|Widgets|OpenGL)|libX11|libxcb|libwayland|libEGL|libGL'

# The libraries a program needs that belong to a GUI or a display, less those
# the second argument allows.
check_needs() {
  local needed allowed=${2:-^$}
  needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || { fail "readelf found no libraries in $1"; return; }
  echo "$1 needs: $(tr '\n' ' ' <<<"$needed")"
  grep -E "^($desktop_libraries)" <<<"$needed" | grep -vE "$allowed" && fail "$1 needs a GUI or display library"
  return 0
}

if ! cmake -S "$source_dir" -B "$fresh" -G "Unix Makefiles" -DKIVRO_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
     -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Gui=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Widgets=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON >"$fresh/configure.log" 2>&1; then
  cat "$fresh/configure.log"
  fail "configuring without the GUI failed"
  exit 1
fi
grep -E '^(Qt6(Gui|Widgets)_DIR|X11_X11_LIB|pkgcfg_lib_WAYLAND_CLIENT_[^:]*):' "$fresh/CMakeCache.txt" \
  | grep -v NOTFOUND && fail "the configuration looked for a GUI or display library"

targets=$(cmake --build "$fresh" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
grep -qx kivrolink <<<"$targets" && fail "the window program is built without the GUI"
if ! cmake --build "$fresh" -j"$(nproc)" --target kivrolink-headless kivro-sim >"$fresh/build.log" 2>&1; then
  tail -30 "$fresh/build.log"
  fail "building without the GUI failed"
  exit 1
fi
for program in "$fresh/src/app/kivrolink-headless" "$fresh/sim/kivro-sim"; do
  "$program" --version || fail "$program does not run"
  check_needs "$program"
done
check_needs "$build/src/app/kivrolink-headless" '^libwayland-client\.'
grep -qx 'libQt6DBus.so.6' <<<"$(readelf -d "$fresh/src/app/kivrolink-headless" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')" \
  || fail "the program without a window of the build without the GUI does not reach the portal (Qt's D-Bus module)"

[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
