# Shared by the build scripts.

# ccache finds its results again from any checkout of the project: paths
# under the project folder are hashed relative to it.
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=true

configure() {
  local dir="$1"; shift
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$dir" "${launcher[@]}" "$@" >/dev/null
}
