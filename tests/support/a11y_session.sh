#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as on a desktop where a screen reader may listen: a private X
# server (Xvfb), a private D-Bus session and, in it, the accessibility bus.
# Qt programs started from the command find the bus and switch their
# accessibility on. Exit code 77 (counted as skipped) when a part is missing.
#
#   tests/support/a11y_session.sh COMMAND [ARGS...]
set -u

launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null 2>&1 || { echo "a11y_session: $tool missing (scripts/install-deps.sh)"; exit 77; }
done
[ -x "$launcher" ] || { echo "a11y_session: $launcher missing (at-spi2-core)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kivro-a11y-XXXXXX")
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display and writes its number to descriptor 3. It must
# not reset when its last client leaves: the accessibility bus launcher comes
# and goes while the command connects, which then finds no server.
Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
tries=0
while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
if [ ! -s "$work/display" ]; then
    echo "a11y_session: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
fi
DISPLAY=":$(cat "$work/display")"
export DISPLAY
export QT_QPA_PLATFORM=xcb
# The runtime folder of this session only (the bus sockets go there).
XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR

# The accessibility bus is started beside the command and switched on, as a
# screen reader does when it starts: programs then turn their accessibility on.
# Whatever the user's desktop settings say (a screen reader that once ran leaves
# the switch on, a fresh machine has it off) plays no part. The command's own
# exit code is the session's.
dbus-run-session -- sh -c '
    "$0" --launch-immediately >/dev/null 2>&1 &
    tries=0
    until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
            >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -lt 100 ] || { echo "a11y_session: the accessibility bus did not answer"; exit 1; }
        sleep 0.1
    done
    exec "$@"' "$launcher" "$@"
