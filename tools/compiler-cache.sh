# Sourced by the build scripts: where ccache is installed, builds go through it, so that a
# rebuild of unchanged sources, in this folder or in another clone, is a cache hit. The base
# folder and the mapped debug-info paths keep the clone's own path out of what is hashed.
# Sets compiler_cache to the CMake arguments that ask for it (empty without ccache).
compiler_cache=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD
  compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    "-DCMAKE_C_FLAGS=-fdebug-prefix-map=$PWD=." "-DCMAKE_CXX_FLAGS=-fdebug-prefix-map=$PWD=.")
fi
