#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds KivroLink and starts it.
#
#   ./run.sh           starts KivroLink with your own settings
#                      (~/.config/kivro_link/kivro_link.ini); without a
#                      display, kivrolink-headless (no window)
#   ./run.sh --demo    tries it without a device: prepares a folder of sample
#                      files and starts the device simulator on a
#                      pseudo-terminal and KivroLink against it, with its own
#                      settings. The simulated kivro greets, walks the list,
#                      enters a folder, copies a file and sends a document to
#                      the PC, with pauses to follow it, then keeps the link
#                      alive. This terminal shows every step and every text the
#                      device speaks; with espeak-ng it also speaks them aloud.
#   ./run.sh --demo --stumm   the same without speaking aloud
set -euo pipefail
cd "$(dirname "$0")"

demo=0
demo_args=()
case "${1:-}" in
  --demo)
    demo=1
    case "${2:-}" in
      --stumm) demo_args+=(--stumm) ;;
      "") ;;
      *) echo "usage: ./run.sh [--demo [--stumm]]" >&2; exit 2 ;;
    esac ;;
  "") ;;
  -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "usage: ./run.sh [--demo [--stumm]]" >&2; exit 2 ;;
esac

# Only what building and running the programs needs; ./test.sh adds the rest.
scripts/install-deps.sh
build=${KIVRO_BUILD_DIR:-build}  # KIVRO_BUILD_DIR: another build folder
# A new build folder gets the programs alone; one that ./test.sh set up keeps
# its tests.
testing=()
[ -f "$build/CMakeCache.txt" ] || testing=(-DBUILD_TESTING=OFF)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target kivrolink kivrolink-headless kivro-sim

# Without a display (a server, a container, the text console) KivroLink runs
# without a window. The demo shows the window program at work and has Qt draw
# it off screen there.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if [ "$demo" -eq 0 ]; then
    echo "Kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY leer): KivroLink läuft ohne Fenster (kivrolink-headless)."
    exec "$build/src/app/kivrolink-headless"
  fi
  echo "Kein Bildschirm gefunden (DISPLAY leer): KivroLink läuft unsichtbar (QT_QPA_PLATFORM=offscreen)."
  export QT_QPA_PLATFORM=offscreen
fi

if [ "$demo" -eq 0 ]; then
  exec "$build/src/app/kivrolink"
fi

# The demo: the simulated kivro walks through the whole job (scripts/demo.sh).
exec scripts/demo.sh "$build" "${demo_args[@]}"
