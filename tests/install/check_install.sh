#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary folder (cmake --install) and checks that
# it holds every file of installed_files.txt and nothing else, that the
# desktop entry, the AppStream metadata and the man pages pass their
# validators, that the udev rule reads as one, and that the installed programs
# run (--version and -h need no display).
#
#   tests/install/check_install.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
stage=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# The validators come with scripts/install-deps.sh; a missing one is a fault
# of the machine, said as such.
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (Debian package $2, see scripts/install-deps.sh)"; exit 1; }; }
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need man man-db

cmake --install "$build" --prefix "$stage/usr" > "$stage/install.log"
prefix=$stage/usr

expected=$(grep -v '^#' "$here/installed_files.txt" | sort)
found=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
if [ "$expected" != "$found" ]; then
  fail "installed files differ from installed_files.txt (< expected, > installed):"
  diff <(echo "$expected") <(echo "$found") || true
fi

desktop=$prefix/share/applications/org.kivrolink.kivrolink.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# KWin lets the braille keyboard type only for a program its desktop entry
# names by the absolute path of the installation and with the interface listed.
grep -Fxq "Exec=$prefix/bin/kivrolink" "$desktop" || fail "the desktop entry's Exec: $(grep '^Exec=' "$desktop")"
grep -Eq '^X-KDE-Wayland-Interfaces=(.*,)?org_kde_kwin_fake_input(,.*)?$' "$desktop" || fail "the desktop entry lists no KWin fake input"
# appstreamcli passes with hints; errors, warnings and infos count here.
appstream() {
  local said
  said=$(appstreamcli "$@" 2>&1) || { fail "appstreamcli $1:"$'\n'"$said"; return; }
  if grep -Eq '^[EWI]: ' <<<"$said"; then fail "appstreamcli $1:"$'\n'"$said"; fi
}
appstream validate --no-net "$prefix/share/metainfo/org.kivrolink.kivrolink.metainfo.xml"
# The metadata, the desktop entry and the icon together, as a software centre
# reads them.
appstream validate-tree --no-net "$prefix"

for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings $(basename "$page"):"$'\n'"$warnings"
  program=$(basename "$page" .1.gz)
  # NAME: "kivro\-sim \- ..." (hyphens escaped in the page's source)
  zcat "$page" | grep -Fq -- "${program//-/\\-} \\- " || fail "$(basename "$page") does not name $program"
done

# Each rule line: KEY[{attr}] op "value", pairs joined by commas.
pair='[A-Z_]+(\{[a-z_]+\})?(==|!=|\+=|:=|=)"[^"]*"'
for rules in "$prefix"/lib/udev/rules.d/60-kivrolink-*.rules; do
  while IFS= read -r line; do
    case $line in ''|'#'*) continue ;; esac
    echo "$line" | grep -Eq "^$pair(, *$pair)*$" || fail "udev rule line does not parse: $line ($(basename "$rules"))"
  done < "$rules"
done
grep -q 'ATTR{latency_timer}="1"' "$prefix/lib/udev/rules.d/60-kivrolink-serial.rules" || fail "udev rule sets no latency"
# The user at the seat may make the braille keyboard's uinput device; the tag
# must come before systemd's 73-seat-late.rules applies it.
grep -Eq 'KERNEL=="uinput".*TAG\+="uaccess"' "$prefix/lib/udev/rules.d/60-kivrolink-uinput.rules" || fail "uinput rule grants no uaccess"

version=$(env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$prefix/bin/kivrolink" --version) || fail "kivrolink --version"
[[ $version == "kivrolink "[0-9]* ]] || fail "kivrolink --version said: $version"
"$prefix/bin/kivro-sim" -h | grep -q '^usage: kivro-sim' || fail "kivro-sim -h"

[ "$failed" -eq 0 ] && echo "installation complete and valid"
exit "$failed"
