# Sourced by scripts/run and scripts/test: both configure a build folder through this one function, so
# that whichever runs second finds the build of the first up to date. (The compiler launcher is part of
# every compile command: a folder configured with it and then without it builds everything again.)
#
#   ovk_configure <build folder> [more cmake arguments]
ovk_configure() {
  local build=$1
  shift
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  local launcher=()
  # A compiler cache, where the machine has one, makes a rebuild in a fresh clone cheap.
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # Paths relative to the checkout, so that clones in other folders share the cache.
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
}
