#!/usr/bin/env bash
# Starts the program on a fresh data folder under a virtual X display, waits for the
# login window and saves a screenshot of the screen. This is the quick start as a
# newcomer sees it: first run creates the databases and a first company.
#   scripts/screenshot-login.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/virtual-display.sh
OUT=${1:-build/login.png}
BIN=${BUILD_DIR:-build}/src/app/KelvamarOBRAS
[ -x "$BIN" ] || bash scripts/build.sh
# Whole budget in seconds; below the test's own time limit so a failure still shows
# what the program said.
BUDGET=${KV_QUICKSTART_BUDGET:-150}
deadline=$(( $(date +%s) + BUDGET ))
HOME_DIR=$(mktemp -d /tmp/kelvamar-quickstart-XXXXXX)
LOG=$HOME_DIR.log
APP=
# The embedded engine may catch SIGTERM: the program is killed outright.
stop_app() {
  if [ -n "$APP" ]; then
    pkill -KILL -P "$APP" 2>/dev/null || true
    kill -KILL "$APP" 2>/dev/null || true
    wait "$APP" 2>/dev/null || true
  fi
  APP=
}
cleanup() {
  stop_app
  kv_stop_display
  rm -rf "$HOME_DIR" "$LOG"
}
trap cleanup EXIT

start_display() {
  kv_start_display $((deadline - $(date +%s))) $((BUDGET + 60)) || exit 1
}

# Returns 0 once the login window shows, 2 when the program could not reach the display
# (the display's fault, not the program's), 1 otherwise.
run_app() {
  rm -rf "$HOME_DIR" && mkdir -p "$HOME_DIR"
  start=$(date +%s%3N)
  KELVAMAR_HOME=$HOME_DIR QT_QPA_PLATFORM=xcb timeout -s KILL $((BUDGET + 30)) "$BIN" >"$LOG" 2>&1 &
  APP=$!
  # The login window's title is the product's name. A first run builds three databases.
  while [ "$(date +%s)" -lt "$deadline" ]; do
    if xwininfo -root -tree 2>/dev/null | grep -q "Kelvamar v10 OBRAS"; then return 0; fi
    if ! kill -0 "$APP" 2>/dev/null; then
      rc=0
      wait "$APP" || rc=$?
      APP=
      echo "the program ended (exit status $rc) before its login window appeared; it said:"
      cat "$LOG"
      grep -q "could not connect to display" "$LOG" && return 2
      return 1
    fi
    sleep 0.1
  done
  echo "login window did not appear within ${BUDGET} s; the program said:"
  cat "$LOG"
  return 1
}

start_display
rc=0
run_app || rc=$?
if [ "$rc" = 2 ]; then
  echo "starting a new virtual display and trying once more"
  kv_stop_display
  start_display
  rc=0
  run_app || rc=$?
fi
[ "$rc" = 0 ] || exit 1
elapsed_ms=$(( $(date +%s%3N) - start ))
sleep 0.5
mkdir -p "$(dirname "$OUT")"
import -window root "$OUT"
echo "login window after ${elapsed_ms} ms; screenshot in $OUT"
