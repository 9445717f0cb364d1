# Sourced by the build scripts: when ccache is installed, compiled objects are kept in its cache and reused
# by later builds, also those of another clone of the source ($root is taken as the base of the paths).
# Sets compiler_cache to the CMake arguments that put ccache in front of the compilers.
compiler_cache=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
