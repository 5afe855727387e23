#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test as on a machine that never ran a desktop: a home and XDG
# folders of its own (config, data, cache, state, runtime), no display, no
# session bus, desktop settings in memory only. Nothing of the user's desktop
# or of KivroLink's own settings reaches the test, and the test writes nothing
# there. Every test of the suite runs through this script.
#
#   tests/support/private_home.sh COMMAND [ARGS...]
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/kivro-home-XXXXXX") || exit 1
for d in home config data cache state runtime; do mkdir -m 700 "$root/$d"; done
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime"
# Desktop settings (GSettings, and through it the accessibility switch a
# screen reader leaves on) live in memory for this test alone.
export GSETTINGS_BACKEND=memory
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS \
      XDG_SESSION_TYPE XDG_CURRENT_DESKTOP KIVRO_STATUS_LOG

child=
stop() { [ -n "$child" ] && kill -TERM "$child" 2>/dev/null; }
trap stop TERM INT HUP
"$@" &
child=$!
wait "$child"
rc=$?
# A signal interrupts the first wait; the second collects the child's code.
if kill -0 "$child" 2>/dev/null; then wait "$child"; rc=$?; fi
chmod -R u+rwx "$root" 2>/dev/null
rm -rf "$root"
exit "$rc"
