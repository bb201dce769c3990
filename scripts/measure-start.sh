#!/usr/bin/env bash
# Measures the program's start under a virtual X display: a first run on a fresh data
# folder (the databases are built), then warm starts on the same folder. For each
# start it prints the wall time until the login window shows, the CPU time the process
# used until then (user + system, every thread) and the bytes it sent towards the disk,
# and the embedded engine's look-ups of ICU libraries when strace is present.
#   scripts/measure-start.sh [warm starts, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-5}
BIN=${BIN:-${BUILD_DIR:-build}/src/app/KelvamarOBRAS}
[ -x "$BIN" ] || bash scripts/build.sh
# On a disk (the kernel counts no bytes written to a memory folder).
HOME_DIR=$(mktemp -d "${KV_START_DIR:-/var/tmp}/kelvamar-start-XXXXXX")
# The engine's lock files of these runs stay apart from other programs': a run killed
# at the login window can then never leave them a lock to wait on.
export FIREBIRD_LOCK=$HOME_DIR/locks
mkdir -p "$FIREBIRD_LOCK"
. scripts/virtual-display.sh
APP=
cleanup() {
  [ -n "$APP" ] && kill -KILL "$APP" 2>/dev/null || true
  kv_stop_display
  rm -rf "$HOME_DIR"
}
trap cleanup EXIT
kv_start_display 120
TICK=$(getconf CLK_TCK)

# One start: "<wall ms> <cpu ms> <MB written>" once the login window shows.
start_once() {
  local start elapsed cpu written
  start=$(date +%s%3N)
  KELVAMAR_HOME=$HOME_DIR QT_QPA_PLATFORM=xcb "$BIN" >/dev/null 2>&1 &
  APP=$!
  for _ in $(seq 1 3000); do
    if xwininfo -root -tree 2>/dev/null | grep -q "Kelvamar v10 OBRAS"; then break; fi
    sleep 0.05
  done
  elapsed=$(($(date +%s%3N) - start))
  # utime and stime of the whole process, in clock ticks.
  cpu=$(awk -v t="$TICK" '{ print int(($14 + $15) * 1000 / t) }' "/proc/$APP/stat")
  written=$(awk '/^write_bytes/ { printf "%.1f", $2 / 1e6 }' "/proc/$APP/io")
  kill -KILL "$APP" 2>/dev/null || true
  wait "$APP" 2>/dev/null || true
  APP=
  echo "$elapsed $cpu $written"
}

read -r wall cpu written < <(start_once)
echo "first run: login after ${wall} ms, ${cpu} ms of CPU, ${written} MB written"
for i in $(seq 1 "$RUNS"); do
  read -r wall cpu written < <(start_once)
  echo "warm start $i: login after ${wall} ms, ${cpu} ms of CPU, ${written} MB written"
done

if command -v strace >/dev/null 2>&1; then
  trace=$HOME_DIR/trace.txt
  KELVAMAR_HOME=$HOME_DIR QT_QPA_PLATFORM=xcb strace -f -e trace=openat -o "$trace" "$BIN" >/dev/null 2>&1 &
  APP=$!
  for _ in $(seq 1 3000); do
    if xwininfo -root -tree 2>/dev/null | grep -q "Kelvamar v10 OBRAS"; then break; fi
    sleep 0.05
  done
  # strace's own child first: killing strace alone would leave the program running.
  for child in $(pgrep -P "$APP" || true); do kill -KILL "$child" 2>/dev/null || true; done
  kill -KILL "$APP" 2>/dev/null || true
  wait "$APP" 2>/dev/null || true
  APP=
  echo "ICU library look-ups before the login: $(grep -c 'libicu' "$trace" || true)"
fi
