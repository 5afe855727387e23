# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that run the shipped program: kivrolink against
# kivro-sim on a pseudo-terminal, each in a work folder of its own.
#
#   need_targets BUILD TARGET...      builds what is missing
#   start_display offscreen|xcb       the platform kivrolink runs on (xcb: an Xvfb of its own)
#   start_sim DIR SCRIPT [OPTION...]  kivro-sim -t on SCRIPT (with OPTIONs such as
#                                     --link PATH); sets SIM_PID and SIM_PTY
#   start_program DIR PTY [OPTION=VALUE...]
#                                     kivrolink with COM1 on PTY (or a link to
#                                     one) and the software handshake; sets
#                                     PROGRAM_PID. With
#                                     PROGRAM_KIND=headless kivrolink-headless
#                                     instead, with no display at all; with
#                                     PROGRAM_PATH its PATH
#   stop_program                      ends kivrolink as the user does (Ctrl-C)
#   program_transfers DIR FILE BYTES  the device sends FILE (BYTES long) as a
#                                     document, then copies it back from the PC;
#                                     prints receive_seconds= and send_seconds=
#   step_seconds DIR LINE             the time kivro-sim took for line LINE of its script
#   stop_program_run                  ends whatever of the above still runs

SIM_PID=""
PROGRAM_PID=""
PROGRAM_KIND="${PROGRAM_KIND:-window}"
XVFB_PID=""

need_targets() {
  local build="$1" t missing=()
  shift
  for t in "$@"; do
    case "$t" in
      kivrolink) [ -x "$build/src/app/kivrolink" ] || missing+=("$t") ;;
      kivrolink-headless) [ -x "$build/src/app/kivrolink-headless" ] || missing+=("$t") ;;
      kivro-sim) [ -x "$build/sim/kivro-sim" ] || missing+=("$t") ;;
      *) [ -x "$build/bench/$t" ] || missing+=("$t") ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  cmake -S "$repo" -B "$build" >/dev/null
  for t in "${missing[@]}"; do cmake --build "$build" --target "$t" -j2 >/dev/null; done
}

start_display() {
  case "$1" in
    offscreen) export QT_QPA_PLATFORM=offscreen ;;
    xcb)
      command -v Xvfb >/dev/null || { echo "needs Xvfb (package xvfb)" >&2; exit 2; }
      local n=$((90 + RANDOM % 400))
      while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
      Xvfb ":$n" -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
      local i
      for i in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
      ;;
    *) echo "unknown platform $1" >&2; exit 2 ;;
  esac
}

start_sim() {
  local dir="$1" script="$2" i
  shift 2
  : >"$dir/sim.out"
  "$build/sim/kivro-sim" -t "$@" "$script" >"$dir/sim.out" 2>"$dir/sim.err" &
  SIM_PID=$!
  SIM_PTY=""
  for i in $(seq 400); do
    SIM_PTY="$(sed -n '1s/^pty: //p' "$dir/sim.out")"
    [ -n "$SIM_PTY" ] && return 0
    sleep 0.05
  done
  echo "kivro-sim gave no pseudo-terminal" >&2
  exit 1
}

start_program() {
  local dir="$1" pty="$2" kv
  shift 2
  mkdir -p "$dir/config/kivro_link" "$dir/start"
  {
    echo "[global]"
    echo "com_num=1"
    echo "sw_hs=true"
    echo "startpath=$dir/start"
    for kv in "$@"; do echo "$kv"; done
    echo
    echo "[ports]"
    echo "COM1=$pty"
  } >"$dir/config/kivro_link/kivro_link.ini"
  if [ "$PROGRAM_KIND" = headless ]; then
    XDG_CONFIG_HOME="$dir/config" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="${PROGRAM_PATH:-$PATH}" \
      "$build/src/app/kivrolink-headless" >"$dir/program.out" 2>&1 &
  else
    XDG_CONFIG_HOME="$dir/config" PATH="${PROGRAM_PATH:-$PATH}" "$build/src/app/kivrolink" >"$dir/program.out" 2>&1 &
  fi
  PROGRAM_PID=$!
}

stop_program() {
  [ -n "$PROGRAM_PID" ] || return 0
  kill -INT "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  PROGRAM_PID=""
}

step_seconds() {
  sed -n "s/^kivro-sim: \([0-9.]*\) s for line $2: .*/\1/p" "$1/sim.err"
}

program_transfers() {
  local dir="$1" file="$2" bytes="$3" rc=0
  rm -rf "$dir"
  mkdir -p "$dir/back"
  {
    echo "connect 30000"
    echo "send-document \"$file\""
    # Only the .kvr in the list, then copy it and answer yes.
    for c in 'char:*' . k v r thumb thumb+k thumb+j; do echo "chord \"$c\""; done
    echo "expect-received 1"
    echo "save-received \"$dir/back\""
    echo "quit"
  } >"$dir/device.kvs"
  start_sim "$dir" "$dir/device.kvs"
  start_program "$dir" "$SIM_PTY" switch_binary=true switch_ansi=false
  wait "$SIM_PID" || rc=$?
  SIM_PID=""
  stop_program
  if [ $rc -ne 0 ] || ! cmp -s "$file" "$dir/back/1.stream"; then
    echo "the round trip failed (kivro-sim exit $rc):" >&2
    cat "$dir/sim.err" "$dir/program.out" >&2
    exit 1
  fi
  # Line 2 sends the document, line 10 (thumb+j) copies it back.
  echo "receive_seconds=$(step_seconds "$dir" 2)"
  echo "send_seconds=$(step_seconds "$dir" 10)"
}

stop_program_run() {
  local p
  for p in "$SIM_PID" "$PROGRAM_PID" "$XVFB_PID"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  SIM_PID="" PROGRAM_PID="" XVFB_PID=""
  return 0
}
