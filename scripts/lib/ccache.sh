# Sourced by the build scripts after they cd to the checkout: compiles through ccache
# when it is installed, and sets `launcher` to the CMake options that say so (empty
# without ccache).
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
