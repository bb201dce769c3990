#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the embedded engine
# with its data in ./data (created with a first company on the first run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only the program: the tests and benchmarks are built by scripts/test.sh.
KV_BUILD_TARGET=KelvamarOBRAS bash scripts/build.sh
export KELVAMAR_HOME=${KELVAMAR_HOME:-$PWD/data}
mkdir -p "$KELVAMAR_HOME"
exec "${BUILD_DIR:-build}/src/app/KelvamarOBRAS" "$@"
