#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The build without the GUI: a fresh build folder with -DKIVRO_BUILD_GUI=OFF
# is configured while CMake may find neither Qt's GUI or widget modules nor
# X11 (as on a machine without them), holds kivrolink-headless and kivro-sim
# but not the window program, and links neither with a library of Qt's GUI,
# X11 or Wayland. The kivrolink-headless of BUILD_DIR (built with the window)
# needs none of them either (readelf -d). Compiling the fresh folder would
# build the whole core again, minutes without a compiler cache: only with
# --build.
#
#   tests/install/check_no_gui.sh BUILD_DIR [--build]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
compile=0
[ "${2:-}" = --build ] && compile=1
fresh=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-no-gui.XXXXXX")
trap 'rm -rf "$fresh"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
desktop_libraries='libQt6(Gui|Widgets|DBus|OpenGL)|libX11|libxcb|libwayland|libEGL|libGL'

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if ! cmake -S "$source_dir" -B "$fresh" -G "Unix Makefiles" -DKIVRO_BUILD_GUI=OFF -DBUILD_TESTING=OFF "${launcher[@]}" \
     -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Gui=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Widgets=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON >"$fresh.log" 2>&1; then
  cat "$fresh.log"
  rm -f "$fresh.log"
  fail "configuring without the GUI failed"
  exit 1
fi
rm -f "$fresh.log"
echo "configured without the GUI: $fresh"
grep -E '^(Qt6(Gui|Widgets|SerialPort)_DIR|X11_X11_LIB|pkgcfg_lib_WAYLAND_CLIENT_[^:]*):' "$fresh/CMakeCache.txt" | grep -v NOTFOUND \
  && fail "the configuration looked for a GUI or display library"

targets=$(cmake --build "$fresh" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
for t in kivrolink-headless kivro-sim; do
  grep -qx "$t" <<<"$targets" || fail "no target $t"
done
grep -qx kivrolink <<<"$targets" && fail "the window program is built without the GUI"
for link in "$fresh/src/app/CMakeFiles/kivrolink-headless.dir/link.txt" "$fresh/sim/CMakeFiles/kivro-sim.dir/link.txt"; do
  [ -f "$link" ] || { fail "no link line $link"; continue; }
  grep -Eo "$desktop_libraries" "$link" | sort -u | sed "s|^|linked into $(basename "$(dirname "$link")" .dir): |" \
    | grep . && fail "$link names a GUI or display library"
done
echo "kivrolink-headless and kivro-sim link no GUI or display library"

if [ "$compile" -eq 1 ]; then
  cmake --build "$fresh" -j"$(nproc)" --target kivrolink-headless kivro-sim >/dev/null || fail "building without the GUI failed"
  "$fresh/src/app/kivrolink-headless" --version || fail "the program without a window does not run"
fi

program=$build/src/app/kivrolink-headless
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf found no libraries in $program"
echo "$program needs: $(tr '\n' ' ' <<<"$needed")"
grep -E "^($desktop_libraries)" <<<"$needed" && fail "$program needs a GUI or display library"

[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
