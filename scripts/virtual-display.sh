# A virtual X display for the scripts that start the program (sourced, not run).
#   kv_start_display <seconds> [lifetime]   starts Xvfb (for at most `lifetime` seconds, an hour
#                                           by default) and exports DISPLAY once it answers
#                                           within `seconds`; XVFB is its pid
#   kv_stop_display
# Xvfb picks a free display itself and writes its number once it accepts connections, and
# the display is asked once more before it is used: a display number chosen at random may be
# another program's (whose display then goes away under ours: the program aborts, as Qt does
# without a display), and one still starting on a busy machine is not there yet.
XVFB=
kv_start_display() {
  local seconds=$1 lifetime=${2:-3600} number deadline
  number=$(mktemp /tmp/kelvamar-display-XXXXXX)
  deadline=$(($(date +%s) + seconds))
  timeout "$lifetime" Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  XVFB=$!
  while [ "$(date +%s)" -lt "$deadline" ]; do
    if [ -s "$number" ]; then
      export DISPLAY=:$(head -n 1 "$number")
      if xdpyinfo >/dev/null 2>&1; then
        rm -f "$number"
        return 0
      fi
    fi
    kill -0 "$XVFB" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number"
  echo "the virtual display did not start within ${seconds} s"
  return 1
}
kv_stop_display() {
  if [ -n "$XVFB" ]; then
    kill "$XVFB" 2>/dev/null || true
    wait "$XVFB" 2>/dev/null || true
  fi
  XVFB=
}
