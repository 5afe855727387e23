#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a blind PC user hears: the screen reader Orca with the real kivrolink
# against the device simulator. On a private X server, in a private D-Bus
# session with the accessibility bus (tests/support/a11y_session.sh), Orca runs
# with a debug file. The device connects; the input focus goes to kivrolink's
# file list; then the device falls silent and the link drops. Orca must have
# spoken the new status ("Status: PC wartet") with its focus still in the file
# list, and the status "Verbindung aktiv" before it.
#
#   tests/ui/orca_e2e.sh BUILD_DIR [--keep DIR]
#
# --keep copies Orca's debug log and the programs' output to DIR. Exit code 0
# passed, 1 failed, 77 Orca or another part is missing (skipped). Orca runs
# once per user at a time: the script waits while another one runs (runs of
# this script take turns by /tmp/kivro-orca-e2e.lock). Time limits only guard
# against a hang.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
# The system's Python, which has the accessibility bindings (python3-pyatspi).
python=/usr/bin/python3
probe() { "$python" "$here/at_spi_probe.py" "$@"; }

if [ "${1:-}" != "--inside" ]; then
  build=$(cd "${1:?usage: orca_e2e.sh BUILD_DIR [--keep DIR]}" && pwd)
  keep=""
  if [ "${2:-}" = "--keep" ]; then keep=$(mkdir -p "$3" && cd "$3" && pwd); fi
  command -v orca >/dev/null || { echo "SKIP: orca missing"; exit 77; }
  "$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi missing"; exit 77; }
  exec "$source_dir/tests/support/a11y_session.sh" "$0" --inside "$build" "$keep"
fi

# --- inside the session -----------------------------------------------------
build=$2 keep=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kivro-orca-XXXXXX")
orca_pid="" sim_pid="" program_pid=""
stop_orca() {
  [ -n "$orca_pid" ] || return 0
  kill "$orca_pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$orca_pid" 2>/dev/null
  wait "$orca_pid" 2>/dev/null
  orca_pid=""
}
finish() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  stop_orca
  if [ -n "$keep" ]; then cp "$work"/*.log "$keep"/ 2>/dev/null; fi
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }
wait_for() {  # SECONDS COMMAND...: until the command succeeds
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Orca and kivrolink keep their settings in the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

# Orca refuses to start while another Orca of this user runs. Runs of this
# script take turns through a lock (held until the script and its Orca have
# ended; polling for other Orcas alone lets two runs start at once); an Orca
# started otherwise is waited for.
exec 9> /tmp/kivro-orca-e2e.lock
flock -w 180 9 || fail "another run of this script holds the Orca lock"
wait_for 60 sh -c '! pgrep -u "$(id -u)" -x orca >/dev/null' || fail "another Orca keeps running"
log="$work/orca.log"
"$python" "$here/run_orca.py" "$log" > "$work/orca-output.log" 2>&1 &
orca_pid=$!
wait_for 60 grep -qs "SPEECH OUTPUT: 'Screen reader on.'" "$log" ||
  { tail -n 20 "$work/orca-output.log"; fail "Orca did not come up"; }
# What Orca has said so far, "line-number:text" per utterance.
spoken() { grep -n "SPEECH OUTPUT: " "$log" | sed "s/:.* - SPEECH OUTPUT: '/:/; s/'{.*\$//"; }
in_file_list='locusOfFocus: \[list \| Dateien\]|locusOfFocus: \[list item \| '

# The device, driven line by line: connect now, fall silent when told.
mkfifo "$work/device.in"
"$build/sim/kivro-sim" - < "$work/device.in" > "$work/device.log" 2>&1 &
sim_pid=$!
exec 4> "$work/device.in"
echo "connect 60000" >&4
wait_for 10 grep -q '^pty: ' "$work/device.log" || fail "the simulator has no pseudo-terminal"
pty=$(sed -n 's/^pty: //p' "$work/device.log" | head -n 1)
printf '[global]\ncom_num=1\nsw_hs=true\nstartpath=%s\n\n[ports]\nCOM1=%s\n' "$source_dir" "$pty" > "$work/kivro_link.ini"

KIVRO_STATUS_LOG="$work/status.log" "$build/src/app/kivrolink" --settings "$work/kivro_link.ini" \
  > "$work/kivrolink.log" 2>&1 &
program_pid=$!
wait_for 60 grep -qs "Status: Verbindung aktiv" "$work/status.log" || fail "the link did not come up"

# The PC user's focus: kivrolink's window gets the X input focus (there is no
# window manager), and the accessibility bus must then show the file list focused.
probe focus-window "KivroLink $("$build/src/app/kivrolink" --version | cut -d" " -f2)" || fail "no window of kivrolink"
probe focused kivrolink Dateien || fail "the file list did not get the focus"
wait_for 30 grep -qE "$in_file_list" "$log" || fail "Orca did not follow the focus into the file list"
focus_line=$(grep -nE "$in_file_list" "$log" | head -n 1 | cut -d: -f1)
lines_before=$(wc -l < "$work/status.log")

# The link drops: the device says nothing at all any more.
echo "silent 120000" >&4
wait_for 30 sh -c "tail -n +$((lines_before + 1)) '$work/status.log' | grep -q 'Status: PC wartet'" ||
  fail "the link did not drop"
drop_spoken() { spoken | awk -F: -v after="$focus_line" '$1 > after && /Status: PC wartet/' | grep -q .; }
wait_for 30 drop_spoken || { spoken; fail "Orca did not speak the new status"; }
probe focused kivrolink Dateien || fail "the file list lost the focus"

echo "Orca spoke:"
spoken | cut -d: -f2- | sed 's/^/  /'
spoken | grep -q ":Status: Verbindung aktiv" || fail "Orca did not speak the link coming up"
drop_line=$(spoken | awk -F: -v after="$focus_line" '$1 > after && /Status: PC wartet/ {print $1; exit}')
last_focus=$(head -n "$drop_line" "$log" | grep "locusOfFocus:" | tail -n 1)
echo "$last_focus" | grep -qE "$in_file_list" || fail "the focus was not in the file list: $last_focus"
echo "Orca's focus when it spoke: ${last_focus##*locusOfFocus: }"
echo "PASS"
