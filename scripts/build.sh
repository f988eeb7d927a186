#!/usr/bin/env bash
# Configures (once) and builds the project into build/ (or $ZUVO_BUILD_DIR).
# Compiles through ccache when it is installed: CI runs on the machine of the session
# that submitted, right after it, so the cache is warm and an unchanged tree builds in
# seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZUVO_BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The cache must not key on time stamps.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  # Paths relative to the checkout and no working folder in the hash (debug builds
  # would otherwise hash it), so that another clone of the tree (CI's) shares the hits.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  # The precompiled headers go through the cache too: a header precompiled in another
  # clone comes back from it byte for byte, so the objects compiled with it hit as well.
fi
# Optimised, with line tables only: backtraces keep their files and lines, and the
# compile takes a quarter less than with full debug information (-g).
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${ZUVO_BUILD_TYPE:-RelWithDebInfo} \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${ZUVO_CXX_FLAGS:--O2 -g1 -DNDEBUG}" "${launcher[@]}"
fi
cmake --build "$BUILD_DIR" -j "${ZUVO_BUILD_JOBS:-$(nproc)}"
