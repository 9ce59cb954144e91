#!/usr/bin/env bash
# Saves PNG screenshots of the main window and the dialogs for visual review (never compared
# pixel by pixel). Runs under Xvfb in a scratch Wine prefix inside the build folder.
#   tools/screenshots.sh [OUTDIR]      (default: build/screenshots)
#   LUMENTRA_SCENES="main options"   scenes to take; LUMENTRA_SHOT_SKIN=light and
#   LUMENTRA_SHOT_LANGUAGE=en-us     show the scenes in another skin or language (default: German,
#                                    with its translation loaded as the program always has one)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${LUMENTRA_BUILD_DIR:-$ROOT/build}"
OUT="${1:-$BUILD/screenshots}"
export LUMENTRA_BUILD_DIR="$BUILD"
"$ROOT/build.sh"
"$ROOT/tools/setup.sh" --wine
. "$ROOT/tools/wine-env.sh"
PREFIX="$BUILD/screens-prefix"
"$ROOT/tools/wine-prefix.sh" ensure "$PREFIX"
export WINEPREFIX="$PREFIX" XDG_DATA_HOME="$PREFIX/xdg-data"
mkdir -p "$XDG_DATA_HOME" "$OUT"
unset DISPLAY
LUMENTRA_XVFB_PID=""
. "$ROOT/tools/xvfb.sh"
cleanup() {
  wineserver -k 2>/dev/null || true
  WINEPREFIX="$BUILD/screens-program-prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$PREFIX" wineserver -k 2>/dev/null || true
  [ -n "$LUMENTRA_XVFB_PID" ] && kill "$LUMENTRA_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
setsid nohup wineserver -p >/dev/null 2>&1 </dev/null &
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

SHOW="$BUILD/tests/lumentra_showcase.exe"
DIST="$(winepath -w "$BUILD/dist")"
# privacyN shows page N (0-12) of the privacy settings; privacybackups writes three backups in a
# folder of its own first and takes longer.
# The internet menu as the online-services library fills it.
inet_scenes="internetmenu internetinfo"
# The jump lists view: filled, its first-show note, nothing found, its filter menu, the report of
# failed deletions.
JUMPLIST_SCENES="jumplists jumplistsinfo jumplistsempty jumplistsfilter jumplistserrors"
# optionsGT shows the Options dialog on group G, tab T.
OPTIONS_PAGES="options01 options02 options10 options11 options13 options20"
# The browser-data views over a generated history of the prefix's user ("...nothing": filtered
# down to the nothing-found panel; "...info": with the first-run explanation) and the browsers-open
# dialog.
WEB_SCENES="websites websitesnothing webvisits downloads websearch formdata formdatainfo logins loginsnothing browsersopen"
# undelete shows the deleted-files view with its drive dialog (undeletedrive: its list open);
# undeletefilled, undeleterestoring and undeletedone list a generated disk image, restore from it
# and show the result.
UNDELETE_SCENES="undelete undeletedrive undeletefilled undeleterestoring undeletedone"
# The program itself (lumentra.exe and its real start sequence) over a generated profile of the
# prefix's accounts (fixtures/profile, as tools/gen-profile.sh --quick writes it), in the skin and
# language of LUMENTRA_SHOT_SKIN and LUMENTRA_SHOT_LANGUAGE (default: German), which go into the
# scratch prefix's settings: "programstart" is taken while the start page reads the modules
# (LUMENTRA_SHOT_START_DELAY seconds after the start), "program" once its overview is finished.
# "overviewtall" is the same overview with the window drawn out over the whole screen (the
# showcase does that), where the internet cleaner's box with its browser rows has room.
PROGRAM_SCENES="programstart program overviewtall"
# The program scenes have a prefix of their own: the showcase's browser scenes write browser
# files of their own into their prefix, which the profile generator rightly refuses to replace.
PROGRAM_PREFIX="$BUILD/screens-program-prefix"
use_prefix() {
  [ "${WINEPREFIX:-}" = "$1" ] && return 0
  wineserver -k 2>/dev/null || true
  export WINEPREFIX="$1" XDG_DATA_HOME="$1/xdg-data"
  mkdir -p "$XDG_DATA_HOME"
  setsid nohup wineserver -p >/dev/null 2>&1 </dev/null &
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}
program_ready=""
prepare_program() {
  [ -n "$program_ready" ] && return 0
  "$ROOT/tools/wine-prefix.sh" ensure "$PROGRAM_PREFIX"
  use_prefix "$PROGRAM_PREFIX"
  wine "$BUILD/bench/lumentra_gen_profile.exe" --quick </dev/null >&2 || { echo "screenshots: no generated profile" >&2; exit 1; }
  # The program reads its settings in the 64-bit view of the registry.
  local key='HKLM\SOFTWARE\Orvanta\Orvanta Lumentra\Options'
  wine reg add "$key" /v UseSkin /t REG_SZ /d "${LUMENTRA_SHOT_SKIN:-default}" /reg:64 /f >/dev/null 2>&1 </dev/null
  wine reg add "$key" /v ForceLanguage_LCID /t REG_SZ /d "${LUMENTRA_SHOT_LANGUAGE:-de-de}" /reg:64 /f >/dev/null 2>&1 </dev/null
  program_ready=1
}
for scene in ${LUMENTRA_SCENES:-$PROGRAM_SCENES main tooltip yesno info reboot options about tree privacy privacy10 privacybackups
               cleaner cleanersearch cleanernothing cleanertutorial cleanersafesites cleanerwarning $inet_scenes $JUMPLIST_SCENES
               $OPTIONS_PAGES $WEB_SCENES $UNDELETE_SCENES}; do
  case "$scene" in
    program*|overviewtall) prepare_program; use_prefix "$PROGRAM_PREFIX" ;;
    *) use_prefix "$PREFIX" ;;
  esac
  if [ "$scene" = program ] || [ "$scene" = programstart ]; then
    wine "$BUILD/dist/lumentra.exe" >/dev/null 2>&1 </dev/null &   # the real start sequence
  elif [ "$scene" = overviewtall ]; then
    # In the language the program scenes have.
    wine "$SHOW" "$scene" "$DIST" ${LUMENTRA_SHOT_SKIN:-default} ${LUMENTRA_SHOT_LANGUAGE:-de-de} >/dev/null 2>&1 </dev/null &
  else
    wine "$SHOW" "$scene" "$DIST" ${LUMENTRA_SHOT_SKIN:-default} ${LUMENTRA_SHOT_LANGUAGE:-de-de} >/dev/null 2>&1 </dev/null &
  fi
  pid=$!
  delay="${LUMENTRA_SHOT_DELAY:-5}"
  [ "$scene" = privacybackups ] && delay=$((delay + 10))
  case "$scene" in cleaner*) delay=$((delay + 10)) ;; esac
  case "$scene" in program|overviewtall) delay=$((delay + ${LUMENTRA_SHOT_PROGRAM_EXTRA:-25})) ;; esac
  [ "$scene" = programstart ] && delay="${LUMENTRA_SHOT_START_DELAY:-3}"
  sleep "$delay"
  import -window root "$OUT/$scene.png"
  kill "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  setsid nohup wineserver -p >/dev/null 2>&1 </dev/null &
  echo "$OUT/$scene.png"
done
