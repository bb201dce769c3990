#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (ctest). No server, no network.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
# The engine's lock files for this run only: a program killed elsewhere can leave a
# lock in the shared folder that would stall every embedded attachment after it.
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  FIREBIRD_LOCK=$(mktemp -d /tmp/kv-fblock.XXXXXX)
  export FIREBIRD_LOCK
  trap 'rm -rf "$FIREBIRD_LOCK"' EXIT
fi
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
