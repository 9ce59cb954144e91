#!/usr/bin/env bash
# Runs a Windows executable under a given project prefix:
#   wine-run.sh --prefix DIR program.exe [args...]
# Used as the cross-compiling emulator of the test runner.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/tools/wine-env.sh"
if [ "${1:-}" = "--prefix" ]; then PREFIX="$2"; shift 2; else PREFIX="${LUMENTRA_WINEPREFIX:-$ROOT/.cache/wine}"; fi
"$ROOT/tools/wine-prefix.sh" ensure "$PREFIX"
export WINEPREFIX="$PREFIX"
# Keep the shell's Recycle Bin (the freedesktop trash) inside the prefix's folder.
export XDG_DATA_HOME="$PREFIX/xdg-data"
mkdir -p "$XDG_DATA_HOME"
exec wine "$@"
