#!/usr/bin/env bash
# Configures and builds KelvamarOBRAS into ./build (incremental; ccache when present).
# KV_BUILD_TARGET names one target to build (the program, for the run command);
# everything otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# ccache (when present) is set up by CMakeLists.txt with each compilation: paths relative
# to the checkout, precompiled headers allowed, the build folder left out of the key, so
# another clone of the project reuses the same cache.
GEN=()
if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi
# A configure that stopped half way (a missing library, an interruption) leaves a cache
# without build files: configure again then, or every later build fails.
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] ||
  { [ ! -f "$BUILD_DIR/build.ninja" ] && [ ! -f "$BUILD_DIR/Makefile" ]; }; then
  # Line tables only (-g1): backtraces keep their files and lines, while objects are a
  # third the size and the build much faster than with full debug information.
  cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "$@"
fi
TARGET=()
if [ -n "${KV_BUILD_TARGET:-}" ]; then TARGET=(--target "$KV_BUILD_TARGET"); fi
cmake --build "$BUILD_DIR" --parallel "${KV_JOBS:-$(nproc)}" "${TARGET[@]}"
