#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One version everywhere: the project's version (the generated
# kivro_version.h) must be the one both programs give with --version, the man
# pages' title lines, the package, the newest entry of the changelog and of
# the AppStream releases, and the window titles in the pictures in docs/
# (grab_window keeps the title as the picture's text). The window title, the
# status bar and the device's spoken version are checked against the same
# header in the unit tests.
#
#   tests/install/check_versions.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

version=$(sed -n 's/^inline constexpr const char\* kProgramVersion = "\(.*\)";$/\1/p' "$build/generated/kivro_version.h")
[ -n "$version" ] || { echo "FAIL: no version in $build/generated/kivro_version.h"; exit 1; }
echo "project version: $version"
same() {  # what, the version it gives
  if [ "$2" = "$version" ]; then echo "  $1: $2"; else fail "$1 gives \"$2\", the project version is $version"; fi
}

same "kivrolink --version" "$(env DISPLAY= WAYLAND_DISPLAY= "$build/src/app/kivrolink" --version | sed 's/^kivrolink //')"
same "kivro-sim --version" "$("$build/sim/kivro-sim" --version | sed 's/^kivro-sim //')"
for page in kivrolink.1 kivro-sim.1; do
  same "man page $page" "$(sed -n '2s/^\.TH .* "KivroLink \([^"]*\)" .*$/\1/p' "$build/data/man/$page")"
done
same "package" "$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
same "data/changelog" "$(sed -n '1s/^kivrolink (\([^)]*\)).*$/\1/p' "$source_dir/data/changelog")"
same "AppStream release" "$(grep -o '<release version="[^"]*"' "$source_dir/data/org.kivrolink.kivrolink.metainfo.xml" \
                              | head -n 1 | sed 's/.*"\(.*\)"/\1/')"
for picture in "$source_dir"/docs/*.png; do
  # The PNG's text chunk "Title", uncompressed: keyword, a zero byte, the title.
  title=$(LC_ALL=C grep -aoE 'Title.[[:print:]]+' "$picture" | head -n 1 | cut -c7- || true)
  case $title in
    "") fail "docs/$(basename "$picture") keeps no window title: take it anew with grab_window" ;;
    KivroLink\ *) same "docs/$(basename "$picture") (window title)" "${title#KivroLink }" ;;
    *) echo "  docs/$(basename "$picture"): window \"$title\" shows no version" ;;
  esac
done

[ "$failed" -eq 0 ] && echo "one version everywhere: $version"
exit "$failed"
