#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo: KivroLink against the simulated kivro on a pseudo-terminal. A
# folder of sample files is prepared, and the device greets, walks the list,
# asks for a file's information, enters a subfolder, copies a file into its
# memory and sends a document to the PC, with pauses a person can follow;
# then it keeps the link alive until KivroLink ends. This terminal shows every
# step and every text the device speaks; with espeak-ng the device also says
# them aloud.
#
#   scripts/demo.sh BUILD_DIR [--stumm] [--pause MS] [--once] [--work DIR]
#
#   --stumm     the device does not speak aloud
#   --pause MS  pause between the device's steps (default 3000)
#   --once      end after the last step: KivroLink gets Ctrl-C, and the exit
#               code is the simulator's (0: every step was answered)
#   --work DIR  prepare everything in DIR and keep it (default: a temporary
#               folder, removed at the end)
# ./run.sh --demo [--stumm] builds the programs and calls this.
set -euo pipefail

usage() { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; }
[ $# -ge 1 ] || { usage >&2; exit 2; }
build=$1
shift
speak=1 pause=3000 once=0 work=""
while [ $# -gt 0 ]; do
  case $1 in
    --stumm) speak=0 ;;
    --pause) pause=${2:?--pause needs milliseconds}; shift ;;
    --once) once=1 ;;
    --work) work=${2:?--work needs a folder}; shift ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
sim_program=$build/sim/kivro-sim
program=$build/src/app/kivrolink
[ -x "$sim_program" ] && [ -x "$program" ] || { echo "Nicht gebaut: $sim_program, $program" >&2; exit 2; }

keep=1
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/kivrolink-demo.XXXXXX")
  keep=0
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
sim_pid="" program_pid="" reader_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$reader_pid" ] && wait "$reader_pid" 2>/dev/null || true
  if [ "$keep" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# --- sample files -------------------------------------------------------------
# Texts as the PC keeps them for the device: Windows-1252, CR LF line ends.
pc_text() { iconv -f UTF-8 -t CP1252 | sed 's/$/\r/'; }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

samples=$work/Beispiele
rm -rf "$samples"
mkdir -p "$samples/Rezepte"
pc_text > "$samples/Brief an Anna.txt" <<'TEXT'
Liebe Anna,
vielen Dank für deinen Brief. Am Samstag komme ich gern.
Herzliche Grüße
TEXT
pc_text > "$samples/Einkaufsliste.txt" <<'TEXT'
Brot
Äpfel
Käse
TEXT
pc_text > "$samples/Rezepte/Apfelkuchen.txt" <<'TEXT'
Apfelkuchen
250 g Mehl, 125 g Butter, 100 g Zucker, 1 Ei, 1 kg Äpfel.
TEXT
pc_text > "$samples/Rezepte/Kartoffelsuppe.txt" <<'TEXT'
Kartoffelsuppe
1 kg Kartoffeln, 2 Möhren, 1 Zwiebel, 1 l Brühe.
TEXT
# A device document: the text file and its information file. Without blank
# lines each CR LF goes to the device as one CR, so the document's device
# length is the file's length less one byte a line. The header: that length,
# no information data, the date, the device fields of a plain document.
pc_text > "$samples/Notizen.kvr" <<'TEXT'
Notizen
Termin beim Zahnarzt am Montag.
Briefmarken kaufen.
TEXT
length=$(( $(wc -c < "$samples/Notizen.kvr") - $(wc -l < "$samples/Notizen.kvr") ))
{
  printf 'kivro-Informationsdatei\r\n'
  printf "$(le32 "$length")"'\x00\x00\x00\x00\x00\x00'
  printf "\\x$(printf %02x "$((10#$(date +%d)))")\\x$(printf %02x "$((10#$(date +%m)))")"
  year=$(date +%Y)
  printf "\\x$(printf %02x $((year & 255)))\\x$(printf %02x $((year >> 8)))"
  printf '\x20\x02\x00\x00'
} > "$samples/Notizen.kvi"

# --- the device's script ------------------------------------------------------
if [ "$once" -eq 1 ]; then
  ending="quit"
else
  ending="note \"Der kivro hält die Verbindung (eine Stunde). KivroLink beenden: Knopf Beenden, Esc oder Strg-C hier.\"
idle 3600000"
fi
cat > "$work/demo.kvs" <<SCRIPT
# The device's memory: enough for the copy.
memory 200000 100000 0
accept
note "Der kivro wartet auf KivroLink (Dateiverwaltung, empfangen)."
connect 60000
idle $pause
note "Leerbefehl: der kivro grüßt, KivroLink nennt die aktuelle Datei."
chord none
idle $pause
note "Punkt 6: die nächste Datei."
chord dot6
idle $pause
note "Punkt 6: und noch eine."
chord dot6
idle $pause
note "Punkt 6: das Dokument Notizen (.kvr mit .kvi)."
chord dot6
idle $pause
note "Daumen + d: Dateiinformation, Größe auf dem kivro und die Informationsdatei."
chord thumb+d
idle $pause
note "Daumen + Punkte 2 3: eine Seite nach oben, zur ersten Datei."
chord thumb+dots23
idle $pause
note "Punkt 3: über der ersten Datei steht der Ordner Rezepte."
chord dot3
idle $pause
note "Daumen: in den Ordner Rezepte wechseln."
chord thumb
idle $pause
note "Punkt 6: die erste Datei im Ordner."
chord dot6
idle $pause
note "Daumen + k: die Datei in den kivro kopieren; KivroLink fragt nach."
chord thumb+k
idle $pause
note "Daumen + j: ja, kopieren."
chord thumb+j
expect-received 1
idle $pause
note "Der kivro schickt ein Dokument an den PC; es landet im Ordner Rezepte."
send-text "Gruß an den PC|Dieser Text kommt vom kivro.|" eol=|
idle $pause
note "Leerbefehl: KivroLink nennt die aktuelle Datei."
chord none
idle $pause
note "Punkt 6: die nächste Datei."
chord dot6
idle $pause
note "Daumen + ?: der Stand der Verbindung."
chord "thumb+?"
idle $pause
$ending
SCRIPT

# --- the simulated device and KivroLink ----------------------------------------
sim_args=()
if [ "$speak" -eq 1 ]; then
  if command -v espeak-ng >/dev/null; then
    sim_args+=(--speak)
  else
    echo "espeak-ng fehlt (scripts/install-deps.sh installiert es): der kivro spricht nur auf dem Bildschirm."
  fi
fi
mkfifo "$work/sim.out"
"$sim_program" "${sim_args[@]}" "$work/demo.kvs" > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
exec 3< "$work/sim.out"
read -r first <&3 || first=""
pty=${first#pty: }
if [ -z "$pty" ] || [ "$pty" = "$first" ]; then
  echo "Der Gerätesimulator hat kein Pseudo-Terminal bekommen: $first $(cat "$work/sim.err")" >&2
  exit 1
fi
# From now on this terminal shows the steps and what the device speaks.
(
  while IFS= read -r line; do
    case $line in
      "notiz: "*) printf '\n== %s\n' "${line#notiz: }" ;;
      *) printf '   kivro %s\n' "$line" ;;
    esac
  done <&3
) &
reader_pid=$!
exec 3<&-

# A pseudo-terminal has no handshake lines: the software handshake is needed.
cat > "$work/kivro_link.ini" <<INI
[global]
com_num=1
sw_hs=true
startpath=$samples

[ports]
COM1=$pty
INI
echo "Simulierter kivro an $pty (COM1), Beispieldateien in $samples."
echo "KivroLink beenden: Knopf \"Beenden\", Esc oder Strg-C hier."
if [ "$once" -eq 0 ]; then
  # In the foreground, so that Ctrl-C reaches KivroLink as its quit action.
  "$program" --settings "$work/kivro_link.ini" || true
  exit 0
fi
"$program" --settings "$work/kivro_link.ini" &
program_pid=$!
sim_rc=0
wait "$sim_pid" || sim_rc=$?
sim_pid=""
[ -s "$work/sim.err" ] && cat "$work/sim.err" >&2
# Ctrl-C: KivroLink ends the ordinary way.
kill -INT "$program_pid" 2>/dev/null || true
wait "$program_pid" || true
program_pid=""
exit "$sim_rc"
