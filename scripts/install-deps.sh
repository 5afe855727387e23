#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages KivroLink needs, but only those missing. Needs
# root (or sudo) for apt-get.
#
#   scripts/install-deps.sh          what building and running the programs needs
#   scripts/install-deps.sh --test   that, and what every test, the sanitizer
#                                    build and the fuzz targets need
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libx11-dev libxtst-dev
  # the braille keyboard on Wayland (virtual keyboard protocol, KWin's fake
  # input: its protocol description) and through uinput
  libwayland-dev libwayland-bin plasma-wayland-protocols libxkbcommon-dev libevdev-dev xkb-data
  # man pages and the changelog are compressed at build time
  gzip
  # kivro-sim --speak (the demo) says the device's texts with it
  espeak-ng
  # documents go to the device as their text through these (pandoc, pdftotext),
  # each in a sandbox (bubblewrap); ICU composes their letters and finds plain
  # forms of signs; zlib unpacks the parts of their zips that say what they are
  pandoc poppler-utils bubblewrap libicu-dev zlib1g-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xterm x11-utils hyperfine
  # the braille keyboard tests and benchmark on a headless Wayland compositor
  sway foot qt6-wayland
  # and on KDE Plasma's compositor, on its virtual backend (with the session
  # bus below)
  kwin-wayland
  # and through the RemoteDesktop portal: the distribution's frontend, with a
  # stand-in backend and a stand-in newer portal written in Python
  xdg-desktop-portal python3-dbus python3-gi
  # a window manager for the test that the window belongs to the desktop (class,
  # icon, the help window's size), and a key press into the window there
  openbox xdotool
  # installation and Debian package: validators, man pages, dpkg-shlibdeps
  desktop-file-utils appstream man-db groff-base dpkg-dev
  # the user service of the program without a window: systemd-analyze verify
  systemd
  # accessibility events in the window tests: a private D-Bus session with the
  # accessibility bus switched on (dbus-send), and the screen reader Orca itself
  dbus-daemon dbus-bin at-spi2-core orca python3-pyatspi
  # an encrypted PDF made at test time; LibreOffice, the converter of old Word
  # files and of documents with text boxes, which also makes those at test time
  qpdf libreoffice-writer-nogui
  # the sanitizer build and the fuzz targets (scripts/sanitize.sh, fuzz/run.sh)
  clang libclang-rt-dev
)
case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: scripts/install-deps.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
