#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# LibreOffice as a converter: how long it takes to start and convert, cold
# (its files out of the page cache, as after a reboot) and warm (right after
# another run), beside pandoc on the same documents.
#   - a one-page letter with a text box (.docx, made by LibreOffice here):
#     LibreOffice alone writing HTML with a new profile each time, as the
#     program has it; the same with its profile kept (what the new profile
#     costs); the program's whole path (doc_quality convert: the sandbox,
#     LibreOffice, pandoc on its HTML, the steps after); pandoc alone;
#   - the 300-page .docx of bench/convert_documents.sh through the program's
#     path with LibreOffice and with pandoc (the time limit is 60 s).
# Medians of --runs rounds (default 5).
#
#   bench/libreoffice_start.sh [--build DIR] [--runs N] [--pages N]
#
# Dropping a file from the page cache needs no rights (dd iflag=nocache);
# pages that another running program maps stay, so "cold" may be a little warm.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build"
runs=5
pages=300
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --pages) pages="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--runs N] [--pages N]" >&2; exit 2 ;;
  esac
done
for tool in soffice pandoc bwrap dd /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
driver="$build/tools/doc_quality/doc_quality"
if [ ! -x "$driver" ] || [ ! -x "$build/bench/make_documents" ]; then
  cmake --build "$build" --target doc_quality make_documents -j2 >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

cat >"$work/textfeld.fodt" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text><text:p>Der Brief beginnt.</text:p><text:p><draw:frame draw:name="Textfeld 1" text:anchor-type="paragraph" svg:width="8cm" svg:height="2cm"><draw:text-box><text:p>Bildunterschrift im Textfeld</text:p></draw:text-box></draw:frame></text:p><text:p>Zweiter Absatz.</text:p></office:text></office:body></office:document>
EOF
soffice -env:UserInstallation="file://$work/made-profile" --headless --convert-to docx --outdir "$work" \
  "$work/textfeld.fodt" >/dev/null 2>&1
"$build/bench/make_documents" --pages "$pages" --markdown "$work/long.md"
pandoc -f markdown "$work/long.md" -o "$work/bericht.docx"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# LibreOffice's files (and the fonts it lays out with) out of the page cache.
make_cold() {
  find /usr/lib/libreoffice /etc/libreoffice /usr/share/fonts /var/cache/fontconfig -type f \
    -exec dd if={} iflag=nocache count=0 status=none \; 2>/dev/null || true
}

# Seconds of one run of the command.
seconds() {
  /usr/bin/time -f '%e' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  cat "$work/time"
}

office_alone() {
  local profile="$1"
  rm -rf "$work/out"
  seconds soffice -env:UserInstallation="file://$profile" --headless --convert-to "html:HTML (StarWriter)" \
    --outdir "$work/out" "$work/textfeld.docx"
}

for f in cold warm kept program_cold program_warm pandoc long_office long_pandoc; do : >"$work/$f"; done
for _ in $(seq "$runs"); do
  make_cold
  rm -rf "$work/p"; office_alone "$work/p" >>"$work/cold"
  rm -rf "$work/p"; office_alone "$work/p" >>"$work/warm"
  office_alone "$work/p" >>"$work/kept"
  make_cold
  seconds "$driver" convert "$work/textfeld.docx" >>"$work/program_cold"
  seconds "$driver" convert "$work/textfeld.docx" >>"$work/program_warm"
  seconds "$driver" convert --with pandoc "$work/textfeld.docx" >>"$work/pandoc"
  seconds "$driver" convert --with libreoffice "$work/bericht.docx" >>"$work/long_office"
  seconds "$driver" convert --with pandoc "$work/bericht.docx" >>"$work/long_pandoc"
done

echo "== a one-page letter with a text box, medians of $runs"
printf '  LibreOffice alone, cold:                      %6.2f s\n' "$(median <"$work/cold")"
printf '  LibreOffice alone, warm:                      %6.2f s\n' "$(median <"$work/warm")"
printf '  LibreOffice alone, warm, its profile kept:    %6.2f s\n' "$(median <"$work/kept")"
printf '  the program (sandbox, LibreOffice, pandoc), cold: %6.2f s\n' "$(median <"$work/program_cold")"
printf '  the program (sandbox, LibreOffice, pandoc), warm: %6.2f s\n' "$(median <"$work/program_warm")"
printf '  the program with pandoc alone (no text box):  %6.2f s\n' "$(median <"$work/pandoc")"
echo "== the $pages-page .docx through the program, warm, medians of $runs"
printf '  with LibreOffice:                             %6.2f s\n' "$(median <"$work/long_office")"
printf '  with pandoc:                                  %6.2f s\n' "$(median <"$work/long_pandoc")"
