#!/usr/bin/env bash
# Starts the program on a fresh data folder under a virtual X display, waits for the
# login window and saves a screenshot of the screen. This is the quick start as a
# newcomer sees it: first run creates the databases and a first company.
#   scripts/screenshot-login.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-build/login.png}
BIN=${BUILD_DIR:-build}/src/app/KelvamarOBRAS
[ -x "$BIN" ] || bash scripts/build.sh
HOME_DIR=$(mktemp -d /tmp/kelvamar-quickstart-XXXXXX)
DISPLAY_FILE=$(mktemp /tmp/kelvamar-display-XXXXXX)
# Xvfb picks a free display itself and writes its number once it accepts connections.
timeout 150 Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$DISPLAY_FILE" >/dev/null 2>&1 &
XVFB=$!
LOG=$HOME_DIR.log
# The embedded engine may catch SIGTERM: the program is killed outright.
APP=
cleanup() {
  if [ -n "$APP" ]; then
    pkill -KILL -P "$APP" 2>/dev/null || true
    kill -KILL "$APP" 2>/dev/null || true
  fi
  kill "$XVFB" 2>/dev/null || true
  rm -rf "$HOME_DIR" "$LOG" "$DISPLAY_FILE"
}
trap cleanup EXIT
# A busy machine can take more than a second to open the display.
for _ in $(seq 1 300); do
  [ -s "$DISPLAY_FILE" ] && break
  kill -0 "$XVFB" 2>/dev/null || { echo "the virtual display did not start"; exit 1; }
  sleep 0.1
done
[ -s "$DISPLAY_FILE" ] || { echo "the virtual display did not start"; exit 1; }
export DISPLAY=:$(head -n 1 "$DISPLAY_FILE")
start=$(date +%s%3N)
KELVAMAR_HOME=$HOME_DIR QT_QPA_PLATFORM=xcb timeout -s KILL 120 "$BIN" >"$LOG" 2>&1 &
APP=$!
# The login window's title is the product's name. A first run builds three databases: on a busy machine that can take a while.
for _ in $(seq 1 600); do
  if xwininfo -root -tree 2>/dev/null | grep -q "Kelvamar v10 OBRAS"; then break; fi
  sleep 0.1
done
xwininfo -root -tree | grep -q "Kelvamar v10 OBRAS" || {
  echo "login window did not appear; the program said:"
  cat "$LOG"
  exit 1
}
elapsed_ms=$(( $(date +%s%3N) - start ))
sleep 0.5
mkdir -p "$(dirname "$OUT")"
import -window root "$OUT"
echo "login window after ${elapsed_ms} ms; screenshot in $OUT"
