#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The user service of the program without a window, as installed: it passes
# `systemd-analyze --user verify` without a word, and its ExecStart line,
# started the way the user's service manager starts it (a bare environment,
# the home folder as working folder, standard input from /dev/null, standard
# error to the journal's stream, SIGTERM to stop it), links with the
# simulated kivro, stores a document and ends storing its settings.
#
#   tests/install/check_unit.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-unit.XXXXXX")
sim_pid=""
program_pid=""
cleanup() {
  for pid in $program_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$stage"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v systemd-analyze >/dev/null || fail "systemd-analyze is missing (Debian package systemd, see scripts/install-deps.sh)"

cmake --install "$build" --prefix "$stage/usr" > "$stage/install.log"
unit=$stage/usr/lib/systemd/user/kivrolink-headless.service
[ -f "$unit" ] || fail "no unit installed"

# Documentation=man:kivrolink(1) is looked up with man: in the installed pages.
mkdir -p "$stage/runtime" && chmod 700 "$stage/runtime"
said=$(cd "$stage" && XDG_RUNTIME_DIR=$stage/runtime MANPATH=$stage/usr/share/man \
       systemd-analyze --user verify "$unit" 2>&1) || fail "systemd-analyze verify:"$'\n'"$said"
[ -z "$said" ] || fail "systemd-analyze verify said:"$'\n'"$said"

exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$exec_start" = "$stage/usr/bin/kivrolink-headless" ] || fail "ExecStart=$exec_start"

# The user's home with the settings of a device on the simulator's terminal.
home=$stage/home
mkdir -p "$home/.config/kivro_link" "$home/Dokumente"
cat > "$stage/device.kvs" <<'SCRIPT'
connect 30000
chord none
expect "Bitte P C -Datei auswählen"
send-text "Brief an Anna"
idle 1000
quit
SCRIPT
"$build/sim/kivro-sim" "$stage/device.kvs" > "$stage/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 200); do grep -q '^pty: ' "$stage/sim.out" && break; sleep 0.05; done
pty=$(sed -n 's/^pty: //p' "$stage/sim.out")
[ -n "$pty" ] || fail "no simulator: $(cat "$stage/sim.out")"
printf '[global]\ncom_num=1\nsw_hs=true\nstartpath=%s\n\n[ports]\nCOM1=%s\n' "$home/Dokumente" "$pty" \
  > "$home/.config/kivro_link/kivro_link.ini"

: > "$stage/journal"
journal_stream=$(stat -c '%d:%i' "$stage/journal")
# shellcheck disable=SC2086  # ExecStart is split into words as systemd does
(cd "$home" && exec env -i HOME="$home" USER=kivro PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
   XDG_RUNTIME_DIR="$stage/runtime" JOURNAL_STREAM="$journal_stream" \
   $exec_start < /dev/null > /dev/null 2>> "$stage/journal") &
program_pid=$!

wait "$sim_pid" || { sim_pid=""; fail "the device's script failed:"$'\n'"$(cat "$stage/sim.out")"$'\n'"$(cat "$stage/journal")"; }
sim_pid=""
for _ in $(seq 100); do grep -q 'kivrolink: fertig' "$stage/journal" && break; sleep 0.1; done
[ -f "$home/Dokumente/Brief an Anna.kvr" ] || fail "no document stored:"$'\n'"$(cat "$stage/journal")"
grep -qx '<5>kivrolink: Verbindung aktiv' "$stage/journal" || fail "no line for the journal:"$'\n'"$(cat "$stage/journal")"

kill -TERM "$program_pid"
code=0
wait "$program_pid" || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "ended with exit code $code after SIGTERM"
grep -q '^\[appear\]' "$home/.config/kivro_link/kivro_link.ini" || fail "settings not stored"
echo "user service valid; started as the unit starts it, it linked, stored a document and its settings"
