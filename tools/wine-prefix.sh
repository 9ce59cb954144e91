#!/usr/bin/env bash
# Project-owned Wine prefixes.
#   wine-prefix.sh template        make .cache/wine-template (once)
#   wine-prefix.sh copy DIR        DIR becomes a fresh copy of the template
#   wine-prefix.sh ensure DIR      DIR is created from the template if missing
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/tools/wine-env.sh"
TEMPLATE="$ROOT/.cache/wine-template"
RECIPE=2   # bump when the template recipe changes

make_template() {
  if [ -f "$TEMPLATE/.lumentra-ready" ] && [ "$(cat "$TEMPLATE/.lumentra-ready")" = "$RECIPE" ]; then
    return 0
  fi
  echo "[wine] creating prefix template (about 20 s)" >&2
  rm -rf "$TEMPLATE" "$TEMPLATE.tmp"
  mkdir -p "$(dirname "$TEMPLATE")"
  export WINEPREFIX="$TEMPLATE.tmp"
  wineboot -i >/dev/null 2>&1 </dev/null || true
  # Report Windows 10 (Wine reports Windows 7 by default).
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1 </dev/null
  wineserver -w
  mv "$TEMPLATE.tmp" "$TEMPLATE"
  echo "$RECIPE" > "$TEMPLATE/.lumentra-ready"
}

copy_to() {
  local dir="$1"
  make_template
  if [ -n "$(ls -A "$dir" 2>/dev/null || true)" ]; then
    WINEPREFIX="$dir" wineserver -k 2>/dev/null || true
  fi
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  cp -a "$TEMPLATE" "$dir"
}

case "${1:-}" in
  template) make_template ;;
  copy) copy_to "$2" ;;
  ensure) [ -f "$2/.lumentra-ready" ] || copy_to "$2" ;;
  *) echo "usage: $0 template | copy DIR | ensure DIR" >&2; exit 2 ;;
esac
