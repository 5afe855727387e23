#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How well the documents of a folder read on the device: for each file, the
# share of its words that arrive and the lines of layout noise, as a Markdown
# table (method: docs/documents.md).
#
#   tools/doc_quality/measure.sh [--build DIR] [--ways "program ..."] [--office-reference] FOLDER
#
# The reference text of a file comes from a program the conversion path does
# not use: PDF from MuPDF (mutool), Word, OpenDocument and RTF from
# LibreOffice, HTML, EPUB and Markdown from pandoc's plain writer without our
# filter and steps (their words are all there, grids and all). With
# --office-reference, Word and OpenDocument files have the words of their
# own XML instead (doc_quality office-text): LibreOffice's plain text leaves
# text boxes out, and the program now uses LibreOffice itself.
#
# A way is one route from a document to the device's text; each is a function
# way_NAME FILE OUT that writes the text to OUT and returns 0, or writes the
# reason and returns 3 (cannot be converted) or 4 (no document: goes as it
# is). Another converter is measured beside the program's own by adding its
# function and naming it in --ways.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$repo/build"
ways="program"
office_reference=0
while [ $# -gt 1 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --ways) ways="$2"; shift 2 ;;
    --office-reference) office_reference=1; shift ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--build DIR] [--ways \"program ...\"] [--office-reference] FOLDER" >&2; exit 2; }
folder="$1"
driver="$build/tools/doc_quality/doc_quality"
[ -x "$driver" ] || { echo "needs $driver (cmake --build $build --target doc_quality)" >&2; exit 2; }
for tool in pandoc mutool soffice; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The program's own path: format by name and content, converter, steps.
way_program() { "$driver" convert "$1" >"$2"; }
# The same path with one converter alone (where it reads the format).
way_pandoc() { "$driver" convert --with pandoc "$1" >"$2"; }
way_libreoffice() { "$driver" convert --with libreoffice "$1" >"$2"; }

# The reference text of FILE into OUT; false when there is none.
reference() {
  local file="$1" out="$2" ext="${1##*.}"
  if [ "$office_reference" -eq 1 ] && [[ "${ext,,}" =~ ^(docx|odt)$ ]]; then
    "$driver" office-text "$file" >"$out" 2>/dev/null && [ -s "$out" ]
    return
  fi
  case "${ext,,}" in
    pdf) mutool draw -q -F txt -o "$out" "$file" 2>/dev/null ;;
    docx|odt|rtf|doc)
      rm -rf "$work/lo" && mkdir -p "$work/lo"
      timeout 120 soffice -env:UserInstallation="file://$work/lo/profile" --headless \
        --convert-to "txt:Text (encoded):UTF8" --outdir "$work/lo" "$file" >/dev/null 2>&1 || return 1
      local made="$work/lo/$(basename "${file%.*}").txt"
      [ -s "$made" ] && mv "$made" "$out" ;;
    html|htm|epub|md|markdown)
      LC_ALL=C.UTF-8 pandoc --sandbox -t plain --wrap=none "$file" -o "$out" 2>/dev/null ;;
    *) return 1 ;;
  esac
}

header="| File | Reference words |"
rule="|---|---:|"
for way in $ways; do
  header+=" $way: words arrived, different (all) | $way: noise lines (of all) | $way: '?' signs |"
  rule+="---:|---|---:|"
done
echo "$header"
echo "$rule"

for file in "$folder"/*; do
  [ -f "$file" ] || continue
  name="$(basename "$file")"
  case "$name" in *.tsv) continue ;; esac
  row="| $name |"
  if reference "$file" "$work/reference.txt"; then
    has_reference=1
  else
    has_reference=0
  fi
  first=1
  for way in $ways; do
    rc=0
    "way_$way" "$file" "$work/text.txt" || rc=$?
    if [ $rc -ne 0 ]; then
      why="$(head -c 90 "$work/text.txt" | tr '\n|' '  ')"
      [ $rc -eq 4 ] && why="no document: goes as it is"
      if [ $first -eq 1 ]; then
        words="—"
        [ $has_reference -eq 1 ] && words="$("$driver" measure /dev/null "$work/reference.txt" | cut -d' ' -f1)"
        row+=" $words |"
      fi
      row+=" — | ${why} | — |"
      first=0
      continue
    fi
    if [ $has_reference -eq 0 ]; then
      : >"$work/reference.txt"
    fi
    read -r ref arrived lines noise grid image leaders numbers repeated markup lost kinds arrived_kinds \
      < <("$driver" measure "$work/text.txt" "$work/reference.txt")
    if [ $first -eq 1 ]; then
      if [ $has_reference -eq 1 ]; then row+=" $ref |"; else row+=" — |"; fi
    fi
    share="—"
    [ "$ref" -gt 0 ] && share="$(awk -v a="$arrived" -v r="$ref" -v ak="$arrived_kinds" -v k="$kinds" \
      'BEGIN { printf "%.1f %% (%.1f %%)", 100 * ak / k, 100 * a / r }')"
    detail=""
    for kind in "grid:$grid" "[]:$image" "leaders:$leaders" "page numbers:$numbers" "repeated:$repeated" "markup:$markup"; do
      [ "${kind##*:}" -gt 0 ] && detail+="${detail:+, }${kind%:*} ${kind##*:}"
    done
    row+=" $share | $noise of $lines${detail:+ ($detail)} | $lost |"
    first=0
  done
  echo "$row"
done
