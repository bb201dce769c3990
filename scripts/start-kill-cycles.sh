#!/usr/bin/env bash
# Starts the program n times on one data folder under a virtual X display, killing each
# start (SIGKILL) as soon as its login window shows, as a user who pulls the plug would:
# every start must reach the login window. A start that ends by itself is reported with
# its exit status or signal, the end of its output, and the back trace of its core dump
# when gdb is present. The first start is the first run (the databases are built).
# KV_KILL_LATER_MS=n kills each start up to n ms (at random) after its window shows.
#   scripts/start-kill-cycles.sh [starts, default 50]
set -uo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-50}
BIN=$(realpath "${BIN:-${BUILD_DIR:-build}/src/app/KelvamarOBRAS}")
[ -x "$BIN" ] || { bash scripts/build.sh && BIN=$(realpath "${BUILD_DIR:-build}/src/app/KelvamarOBRAS"); }
HOME_DIR=$(mktemp -d "${KV_START_DIR:-/var/tmp}/kelvamar-kills-XXXXXX")
CORES=$HOME_DIR/cores
mkdir -p "$CORES" "$HOME_DIR/locks"
export FIREBIRD_LOCK=$HOME_DIR/locks
. scripts/virtual-display.sh
APP=
cleanup() {
  [ -n "$APP" ] && kill -KILL "$APP" 2>/dev/null
  kv_stop_display
  if [ -n "${KV_KEEP:-}" ]; then echo "kept: $HOME_DIR"; else rm -rf "$HOME_DIR"; fi
}
trap cleanup EXIT
kv_start_display 120 || exit 1
ulimit -c unlimited

reached=0
failed=0
for i in $(seq 1 "$RUNS"); do
  log=$HOME_DIR/start-$i.log
  (cd "$CORES" && KELVAMAR_HOME=$HOME_DIR QT_QPA_PLATFORM=xcb exec "$BIN") >"$log" 2>&1 &
  APP=$!
  shown=0
  for _ in $(seq 1 6000); do
    if ! kill -0 "$APP" 2>/dev/null; then break; fi
    if xwininfo -root -tree 2>/dev/null | grep -q "Kelvamar v10 OBRAS"; then shown=1; break; fi
    sleep 0.02
  done
  if [ "$shown" = 1 ]; then
    later=${KV_KILL_LATER_MS:-0}
    [ "$later" -gt 0 ] && sleep "$(printf '0.%03d' $((RANDOM % later)))"
    kill -KILL "$APP" 2>/dev/null
    wait "$APP" 2>/dev/null
    reached=$((reached + 1))
  else
    wait "$APP"
    status=$?
    failed=$((failed + 1))
    if [ "$status" -gt 128 ]; then how="signal $((status - 128))"; else how="exit status $status"; fi
    echo "start $i ended before its login window: $how"
    tail -n 5 "$log" | sed 's/^/  | /'
    core=$(ls -t "$CORES"/core* 2>/dev/null | head -n 1)
    if [ -n "$core" ] && command -v gdb >/dev/null 2>&1; then
      gdb -q -batch -ex 'thread apply all bt 12' "$BIN" "$core" 2>/dev/null | grep -E '^(Thread|#)' | head -n 60 |
        sed 's/^/  | /'
      mv "$core" "$core.start-$i"
    fi
  fi
  APP=
done
echo "$reached of $RUNS starts reached the login window; $failed ended before it"
[ "$failed" -eq 0 ]
