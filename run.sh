#!/usr/bin/env bash
# Installs what is missing, builds KivroLink and starts it.
#
#   ./run.sh           starts KivroLink with your own settings
#                      (~/.config/kivro_link/kivro_link.ini)
#   ./run.sh --demo    tries it without a device: starts the device simulator
#                      on a pseudo-terminal, points COM1 at it in a throw-away
#                      settings folder and starts KivroLink against it. The
#                      status line shows "Verbindung aktiv" once the simulated
#                      kivro answers; this terminal shows what the device speaks.
set -euo pipefail
cd "$(dirname "$0")"

demo=0
case "${1:-}" in
  --demo) demo=1 ;;
  "") ;;
  -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "usage: ./run.sh [--demo]" >&2; exit 2 ;;
esac

scripts/install-deps.sh
build=${KIVRO_BUILD_DIR:-build}  # KIVRO_BUILD_DIR: another build folder
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target kivrolink kivro-sim

# Without a display (a server, a container) Qt draws off screen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Kein Bildschirm gefunden (DISPLAY leer): KivroLink läuft unsichtbar (QT_QPA_PLATFORM=offscreen)."
  export QT_QPA_PLATFORM=offscreen
fi

if [ "$demo" -eq 0 ]; then
  exec "$build/src/app/kivrolink"
fi

# --- demo --------------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-demo.XXXXXX")
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The simulated kivro: connects, then keeps the link alive and asks for the
# version and settings now and then (key command 24), so that it speaks.
cat > "$work/demo.kvs" <<'SCRIPT'
connect 60000
idle 3000
key 244 16
idle 20000
key 244 16
idle 600000
SCRIPT
mkfifo "$work/sim.out"
"$build/sim/kivro-sim" "$work/demo.kvs" > "$work/sim.out" &
sim_pid=$!
exec 3< "$work/sim.out"
read -r first <&3
pty=${first#pty: }
if [ -z "$pty" ] || [ "$pty" = "$first" ]; then
  echo "Der Gerätesimulator hat kein Pseudo-Terminal bekommen: $first" >&2
  exit 1
fi
# Everything the simulator prints from now on goes to this terminal.
( while IFS= read -r line; do echo "kivro: $line"; done <&3 ) &
exec 3<&-

export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/kivro_link"
# A pseudo-terminal has no handshake lines: the software handshake is needed.
cat > "$XDG_CONFIG_HOME/kivro_link/kivro_link.ini" <<INI
[global]
com_num=1
sw_hs=true
startpath=$HOME

[ports]
COM1=$pty
INI
echo "Simulierter kivro an $pty (COM1). KivroLink beenden: Knopf \"Beenden\", Esc oder Strg-C hier."
"$build/src/app/kivrolink"
