#!/usr/bin/env bash
# Writes a generated profile of realistic size (fixtures/profile) into a Wine prefix: the
# prefix's own account and a second one beside it, each with three browsers, jump lists and
# shortcuts, the first with 20,000 cache files. A profile of the same sizes is kept; one of other
# sizes made by the generator is replaced; browser folders the generator did not make are never
# touched (it stops and names them).
#   tools/gen-profile.sh [--prefix DIR] [--quick] [--second NAME]
# The default prefix is the one ./run.sh starts the program in (.cache/wine, or
# LUMENTRA_WINEPREFIX), so that the program then opens on an overview with traces in every module.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${LUMENTRA_BUILD_DIR:-$ROOT/build}"
PREFIX="${LUMENTRA_WINEPREFIX:-$ROOT/.cache/wine}"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) PREFIX="$2"; shift 2 ;;
    --quick) args+=(--quick); shift ;;
    --second) args+=(--second "$2"); shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "gen-profile.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
export LUMENTRA_BUILD_DIR="$BUILD"
"$ROOT/build.sh" >&2
"$ROOT/tools/setup.sh" --wine
exec "$ROOT/tools/wine-run.sh" --prefix "$PREFIX" "$BUILD/bench/lumentra_gen_profile.exe" "${args[@]}"
