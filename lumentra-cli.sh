#!/usr/bin/env bash
# Runs the console companion from build/dist under the project's Wine prefix.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
BUILD="${LUMENTRA_BUILD_DIR:-$ROOT/build}"
# Always the build first: it is quick when nothing changed, and an exe older than the sources is
# never run (a failed build stops here).
LUMENTRA_BUILD_DIR="$BUILD" "$ROOT/build.sh" >&2
"$ROOT/tools/setup.sh" --wine >&2
exec "$ROOT/tools/wine-run.sh" --prefix "${LUMENTRA_WINEPREFIX:-$ROOT/.cache/wine}" "$BUILD/dist/lumentra-cli.exe" "$@"
