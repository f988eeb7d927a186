#!/usr/bin/env bash
# Configures (once) and builds the project into build/ (or $ZUVO_BUILD_DIR).
# Compiles through ccache when it is installed: CI runs on the machine of the session
# that submitted, right after it, so the cache is warm and an unchanged tree builds in
# seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZUVO_BUILD_DIR:-build}
source scripts/lib/ccache.sh
# Optimised, with line tables only: backtraces keep their files and lines, and the
# compile takes a quarter less than with full debug information (-g).
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${ZUVO_BUILD_TYPE:-RelWithDebInfo} \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${ZUVO_CXX_FLAGS:--O2 -g1 -DNDEBUG}" "${launcher[@]}"
fi
cmake --build "$BUILD_DIR" -j "${ZUVO_BUILD_JOBS:-$(nproc)}"
