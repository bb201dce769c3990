#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (ctest). No server, no network.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
# ctest starts the longest tests first when it knows their costs: a new build folder
# takes them from tests/ctest-costs.txt (the long ones of a past run; refresh it from
# Testing/Temporary/CTestCostData.txt now and then), later runs from their own.
mkdir -p Testing/Temporary
if [ ! -f Testing/Temporary/CTestCostData.txt ]; then
  cp "$ROOT/tests/ctest-costs.txt" Testing/Temporary/CTestCostData.txt
fi
export QT_QPA_PLATFORM=offscreen
. "$ROOT/scripts/test-scratch.sh"
# The engine's lock files for this run only: a program killed elsewhere can leave a
# lock in the shared folder that would stall every embedded attachment after it. Beside
# the tests' files, in memory when they are: each database a test attaches maps a lock
# table of its own there.
own_lock=
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  FIREBIRD_LOCK=$(mktemp -d "${TMPDIR:-/tmp}/kv-fblock.XXXXXX")
  export FIREBIRD_LOCK
  own_lock=$FIREBIRD_LOCK
fi
trap 'kv_test_scratch_done; [ -z "$own_lock" ] || rm -rf "$own_lock"' EXIT
# Stored timestamps carry no zone: the tests of dates, filters, the data layer and the agenda run
# once in the Azores, whose spring gap starts at midnight, then everything in the
# mainland's zone (its summary ends the output).
azores=0
TZ=Atlantic/Azores ctest --output-on-failure --parallel "$(nproc)" --timeout 600 \
  -R '^(TimeZone|FieldValue|FilterCriteria|DbLayer|GeneratedSql|MyDBUtils|FibDataSet|Grid|Spreadsheet|Agenda)' || azores=$?
# Each test program also runs whole, as one process: what a test leaves behind for the
# next one shows there. It runs beside the mainland pass: both wait much of their time on
# the disk, child processes and sockets rather than on the processors (a pass alone keeps
# about half of them busy), and no test depends on the machine's speed.
whole_log=$(mktemp)
KV_WHOLE_NO_BUILD=1 BUILD_DIR="$PWD" bash "$ROOT/scripts/test-whole.sh" >"$whole_log" 2>&1 &
whole_pid=$!
main=0
ctest_log=$(mktemp)
TZ=Europe/Lisbon ctest --output-on-failure --parallel "$(nproc)" --timeout 600 2>&1 | tee "$ctest_log" || main=$?
whole=0
wait "$whole_pid" || whole=$?
echo "== each test program whole ($(grep -c '^passed' "$whole_log") passed)"
grep -v '^passed' "$whole_log" || true
# ctest's summary closes the output.
grep -E "tests passed|tests failed" "$ctest_log" | tail -n 1 || true
rm -f "$whole_log" "$ctest_log"
[ "$main" -eq 0 ] || exit "$main"
[ "$whole" -eq 0 ] || exit "$whole"
exit "$azores"
