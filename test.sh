#!/usr/bin/env bash
# Builds and runs every test: the Windows tests under Wine (in a scratch prefix inside the
# build folder, never the user's), and the native tests of the portable code.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
BUILD="${LUMENTRA_BUILD_DIR:-$ROOT/build}"
export LUMENTRA_BUILD_DIR="$BUILD"
"$ROOT/build.sh"
# The package tests install what package.sh makes from this build: made fresh when selected.
# (grep reads all of ctest's list: with -q it could stop early and fail the pipe.)
if ctest --test-dir "$BUILD" -N ${LUMENTRA_CTEST_ARGS:-} | grep -E '^ *Test +#[0-9]+: package$' >/dev/null; then
  "$ROOT/package.sh" --no-build
fi
"$ROOT/tools/setup.sh" --wine
. "$ROOT/tools/wine-env.sh"

PREFIX="$BUILD/wineprefix"
"$ROOT/tools/wine-prefix.sh" copy "$PREFIX"
export WINEPREFIX="$PREFIX" XDG_DATA_HOME="$PREFIX/xdg-data"
mkdir -p "$XDG_DATA_HOME"

unset DISPLAY
LUMENTRA_XVFB_PID=""
. "$ROOT/tools/xvfb.sh"
cleanup() {
  WINEPREFIX="$PREFIX" wineserver -k 2>/dev/null || true
  [ -n "$LUMENTRA_XVFB_PID" ] && kill "$LUMENTRA_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

# A warm wineserver for the whole run; the first start of Wine's services is absorbed here.
setsid nohup wineserver -p >/dev/null 2>&1 </dev/null &
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

status=0
ctest --test-dir "$BUILD" --output-on-failure -j "${LUMENTRA_TEST_JOBS:-2}" ${LUMENTRA_CTEST_ARGS:-} || status=1

# Native build of the portable parsers with sanitizers, plus short fuzzing runs.
if [ -f "$ROOT/tests/native/CMakeLists.txt" ]; then
  NATIVE="$BUILD/native"
  if [ ! -f "$NATIVE/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -G Ninja -S "$ROOT/tests/native" -B "$NATIVE" >/dev/null
  fi
  set +e +o pipefail
  cmake --build "$NATIVE" 2>&1 | grep -v -E '^\[[0-9]+/[0-9]+\] (Building|Linking)'
  native_rc=${PIPESTATUS[0]}
  set -e -o pipefail
  [ "$native_rc" -eq 0 ] || { echo "native build failed" >&2; status=1; }
  ctest --test-dir "$NATIVE" --output-on-failure -j "${LUMENTRA_TEST_JOBS:-2}" || status=1
fi
exit $status
