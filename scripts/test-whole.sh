#!/usr/bin/env bash
# Runs every test program whole, each as one process (ctest runs each test alone): a
# test that leaves state behind for the next one fails here. Builds first; no install.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
[ -n "${KV_WHOLE_NO_BUILD:-}" ] || bash scripts/build.sh >/dev/null || exit 1
export QT_QPA_PLATFORM=offscreen TZ=Europe/Lisbon
# Called by test.sh, the tests' folder is already chosen.
if [ -z "${KV_WHOLE_NO_BUILD:-}" ]; then
  . scripts/test-scratch.sh
else
  kv_test_scratch_done() { :; }
fi
# The engine's lock files for this run only, beside the tests' files (see test.sh).
own_lock=
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  FIREBIRD_LOCK=$(mktemp -d "${TMPDIR:-/tmp}/kv-fblock.XXXXXX")
  export FIREBIRD_LOCK
  own_lock=$FIREBIRD_LOCK
fi
trap 'kv_test_scratch_done; [ -z "$own_lock" ] || rm -rf "$own_lock"' EXIT
logs=$(mktemp -d /tmp/kv-whole.XXXXXX)
mapfile -t programs < <(find "$BUILD/tests" -type f -executable -name 'test_*' | sort)
run() {
  local p=$1 log
  log="$2/$(basename "$p").log"
  # The limit only stops a hang: a whole program runs for minutes beside the other pass.
  if (cd "$(dirname "$p")" && timeout -s KILL 1800 "./$(basename "$p")") >"$log" 2>&1; then
    echo "passed: $(basename "$p")"
  else
    echo "FAILED: $(basename "$p") (log: $log)"
  fi
}
export -f run
printf '%s\n' "${programs[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run "$1" "$2"' _ {} "$logs" | tee "$logs/summary"
! grep -q '^FAILED' "$logs/summary"
