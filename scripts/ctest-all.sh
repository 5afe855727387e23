#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test of a build folder. Under CI (CI=true) a skipped test fails
# the run: there every part a test needs is installed, so a skip means a test
# that checked nothing.
#   scripts/ctest-all.sh BUILD_DIR TIMEOUT_SECONDS [MORE CTEST ARGUMENTS]
set -uo pipefail
build=$1 timeout=$2
shift 2
log="$build/ctest-all.log"
# Widget tests run on Qt's offscreen platform; nothing needs a display.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout "$timeout" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || exit "$rc"
# One test needs what no package brings: the kernel's uinput device. It may
# skip where the kernel has none (as on virtual machines without the module).
allowed='^$'
[ -e /dev/uinput ] || allowed='LibevdevWriter\.KeysComeOutOfTheDevicesEventNode'
if [ "${CI:-}" = true ]; then
  skipped=$(grep "(Skipped)" "$log" | grep -Ev "$allowed")
  if [ -n "$skipped" ]; then
    echo "CI runs every test, but these were skipped:"
    echo "$skipped"
    exit 1
  fi
fi
exit 0
