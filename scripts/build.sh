#!/usr/bin/env bash
# Configures and builds KelvamarOBRAS into ./build (incremental; ccache when present).
# KV_BUILD_TARGET names one target to build (the program, for the run command);
# everything otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# ccache: paths relative to the checkout, precompiled headers allowed, and the build
# folder left out of the key (the debug information names paths relative to the
# checkout, see CMakeLists.txt), so another clone of the project reuses the same cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# A hit checks every file the compilation read, the precompiled headers (over 100 MB
# each) among them: the inode cache hashes each file once, not once per compilation.
export CCACHE_INODECACHE=${CCACHE_INODECACHE:-true}
GEN=()
if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  # Line tables only (-g1): backtraces keep their files and lines, while objects are a
  # third the size and the build much faster than with full debug information.
  cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "$@"
fi
TARGET=()
if [ -n "${KV_BUILD_TARGET:-}" ]; then TARGET=(--target "$KV_BUILD_TARGET"); fi
cmake --build "$BUILD_DIR" --parallel "${KV_JOBS:-$(nproc)}" "${TARGET[@]}"
