#!/usr/bin/env bash
# Builds everything (installs what is missing first). The ready program folder is build/dist/.
#   LUMENTRA_BUILD_DIR   build folder (default: build)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
BUILD="${LUMENTRA_BUILD_DIR:-$ROOT/build}"
"$ROOT/tools/setup.sh"
if [ ! -f "$BUILD/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" "${launcher[@]}" >/dev/null
fi
export CCACHE_DIR="${CCACHE_DIR:-$ROOT/.cache/ccache}"
# Progress lines are dropped; everything else (warnings, errors) is shown. The exit status is
# the build's, not the filter's.
set +e +o pipefail
cmake --build "$BUILD" -- -j "${LUMENTRA_BUILD_JOBS:-$(nproc)}" 2>&1 | grep -v -E '^\[[0-9]+/[0-9]+\] (Building|Linking)'
rc=${PIPESTATUS[0]}
set -e -o pipefail
[ "$rc" -eq 0 ] || { echo "build failed" >&2; exit "$rc"; }
