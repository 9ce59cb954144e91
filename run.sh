#!/usr/bin/env bash
# Builds and starts the program: under Wine on Linux (project prefix .cache/wine, or
# LUMENTRA_WINEPREFIX), using Xvfb when there is no display; on Windows the built exe.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
BUILD="${LUMENTRA_BUILD_DIR:-$ROOT/build}"
export LUMENTRA_BUILD_DIR="$BUILD"
"$ROOT/build.sh"
case "$(uname -s)" in
  MINGW*|MSYS*|CYGWIN*) exec "$BUILD/dist/lumentra.exe" "$@" ;;
esac
"$ROOT/tools/setup.sh" --wine
LUMENTRA_XVFB_PID=""
. "$ROOT/tools/xvfb.sh"
# The virtual display ends with the program, also on Ctrl-C or a kill of this script.
trap '[ -n "$LUMENTRA_XVFB_PID" ] && kill "$LUMENTRA_XVFB_PID" 2>/dev/null; true' EXIT
trap 'exit 130' INT TERM
[ -n "$LUMENTRA_XVFB_PID" ] && echo "No display: running on the virtual display $DISPLAY (Xvfb)." >&2
status=0
"$ROOT/tools/wine-run.sh" --prefix "${LUMENTRA_WINEPREFIX:-$ROOT/.cache/wine}" "$BUILD/dist/lumentra.exe" "$@" || status=$?
exit $status
