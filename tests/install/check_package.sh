#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as a user would (cpack -G DEB in the build
# folder), shows it (dpkg-deb -I, dpkg -c) and checks it: the name, version
# and architecture, dependencies on the Qt 6 runtime found by dpkg-shlibdeps,
# the files of installed_files.txt under /usr, that apt could install it here,
# that its desktop entry names the program there, and that the packaged
# program runs.
#
#   tests/install/check_package.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
command -v dpkg-shlibdeps >/dev/null || { echo "FAIL: dpkg-shlibdeps is missing (Debian package dpkg-dev, see scripts/install-deps.sh)"; exit 1; }

if ! (cd "$build" && cpack -G DEB -B "$out") > "$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
debs=("$out"/kivrolink_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { cat "$out/cpack.log"; echo "FAIL: no single kivrolink_*.deb"; exit 1; }
deb=${debs[0]}
echo "--- dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb"
echo "--- dpkg -c $(basename "$deb")"
dpkg -c "$deb"
echo "---"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kivrolink ] || fail "Package: $(field Package)"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] && [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project version $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(basename "$deb")" = "kivrolink_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
depends=$(field Depends)
depends_on=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libc6 bubblewrap; do
  grep -Fxq "$lib" <<<"$depends_on" || fail "Depends lacks $lib: $depends"
done
# Recommended, not required: the Wayland platform and the converters of documents.
recommends_on=$(field Recommends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for p in qt6-wayland pandoc poppler-utils libreoffice-writer-nogui; do
  grep -Fxq "$p" <<<"$recommends_on" || fail "Recommends lacks $p: $(field Recommends)"
done

expected=$(grep -v '^#' "$here/installed_files.txt" | sed 's|^|./usr/|' | sort)
packed=$(dpkg -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
if [ "$expected" != "$packed" ]; then
  fail "packed files differ from installed_files.txt (< expected, > packed):"
  diff <(echo "$expected") <(echo "$packed") || true
fi

# apt resolves the dependencies against this system's package lists.
if command -v apt-get >/dev/null; then
  apt-get install --simulate --no-install-recommends "$deb" > "$out/apt.log" 2>&1 \
    || { cat "$out/apt.log"; fail "apt-get install --simulate"; }
fi

# The packaged programs, unpacked, run without a display.
dpkg-deb -x "$deb" "$out/root"
grep -Fxq "Exec=/usr/bin/kivrolink" "$out/root/usr/share/applications/org.kivrolink.kivrolink.desktop" \
  || fail "the packaged desktop entry does not name /usr/bin/kivrolink"
version_said=$(env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$out/root/usr/bin/kivrolink" --version) \
  || fail "packaged kivrolink --version"
[ "$version_said" = "kivrolink $version" ] || fail "packaged kivrolink --version said: $version_said"
"$out/root/usr/bin/kivro-sim" -h | grep -q '^usage: kivro-sim' || fail "packaged kivro-sim -h"

[ "$failed" -eq 0 ] && echo "package $(basename "$deb") complete"
exit "$failed"
