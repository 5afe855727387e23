#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wake-ups per second while the link waits for the device to toggle CTS
# (hardware handshake), on modem lines played by bench/cts_wait_driver.cpp,
# and how soon a change of the line reaches the program: the present tree
# against an older commit (before the wait for CTS became an event), built
# and run in the same go with the same compiler flags.
#
#   bench/cts_wait.sh [--base COMMIT] [--seconds N] [--build DIR]
#
# The older tree is checked out into a temporary worktree and only its
# platform libraries are built there (ccache helps).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
base="8a106ac"   # main before the wait for CTS became an event (it looked every millisecond)
seconds=5
build="$repo/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--base COMMIT] [--seconds N] [--build DIR]" >&2; exit 2 ;;
  esac
done

tmp="$(mktemp -d)"
cleanup() {
  git -C "$repo" worktree remove --force "$tmp/base" >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The platform libraries of a tree, built in `dir`.
build_platform() {
  local src="$1" dir="$2"
  cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build "$dir" --target kivro_platform_qt -j2 >/dev/null
}
# The driver against a tree's sources and libraries.
link_driver() {
  local src="$1" dir="$2" out="$3"
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -fPIC -I"$src/src" -I"$src/tests/support" $(pkg-config --cflags Qt6Core) "$repo/bench/cts_wait_driver.cpp" \
    "$dir/src/platform/qt/libkivro_platform_qt.a" "$dir/src/platform/posix/libkivro_platform_posix.a" \
    $(pkg-config --libs Qt6Core) -pthread -o "$out"
}

echo "building the present tree's port ($build) and $base's (temporary worktree)..." >&2
build_platform "$repo" "$build"
link_driver "$repo" "$build" "$tmp/after"
git -C "$repo" worktree add --detach "$tmp/base" "$base" >/dev/null 2>&1
build_platform "$tmp/base" "$tmp/base-build"
link_driver "$tmp/base" "$tmp/base-build" "$tmp/before"

"$tmp/before" "$seconds" >"$tmp/before.out"
"$tmp/after" "$seconds" >"$tmp/after.out"

val() { sed -n "s/^$2=//p" "$tmp/$1.out"; }
printf "a hardware-handshake wait for CTS pending, %s s each, NotifiedTtyPort on fake modem lines\n" "$seconds"
printf "%-44s %14s %14s\n" "" "before ($base)" "after"
for key in wait_events_per_second context_switches_per_second line_reads_per_second \
           change_to_event_us_median change_to_event_us_max changes_seen; do
  printf "%-44s %14s %14s\n" "$key" "$(val before "$key")" "$(val after "$key")"
done
echo "(the link's own 50 ms tick adds 20 wake-ups a second to both while it runs)"
