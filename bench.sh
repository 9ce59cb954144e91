#!/usr/bin/env bash
# Runs every benchmark of bench/ once at the sizes of its target and prints one line per figure
# on standard output:
#   NAME ratio=X target=Y [peak_mb=Z] [note]
# Y is "<=V" (the ratio must not exceed V), ">=V" (it must reach V) or "none" (for information).
# Comparisons of results with other tools print "NAME agree=yes|no ...". Progress, the machine's
# load and a closing summary go to standard error; each benchmark's full output is kept in
# build/bench-logs/<date-time>/NAME.log.
#   ./bench.sh            full sizes (builds first; about half an hour on a quiet machine)
#   ./bench.sh --quick    small sizes, fewer rounds: checks that everything runs, not the targets
#   LUMENTRA_BENCH_ONLY="cleaner peers" ./bench.sh   only the named benchmarks (names below)
# Benchmarks: translation drawtree jumplists browserdata cleaner undelete_wine undelete_native peers
# startpage.
# Generated data that takes long to make is kept between runs in build/bench-cache/.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
BUILD="${LUMENTRA_BUILD_DIR:-$ROOT/build}"
export LUMENTRA_BUILD_DIR="$BUILD"
quick=0
for a in "$@"; do
  case "$a" in
    --quick) quick=1 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown argument $a (see --help)" >&2; exit 2 ;;
  esac
done
only=" ${LUMENTRA_BENCH_ONLY:-translation drawtree jumplists browserdata cleaner undelete_wine undelete_native peers startpage} "
wanted() { [[ "$only" == *" $1 "* ]]; }
note() { printf 'bench: %s\n' "$*" >&2; }

"$ROOT/build.sh" >&2
NATIVE="$BUILD/native"
if [ ! -f "$NATIVE/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -G Ninja -S "$ROOT/tests/native" -B "$NATIVE" >/dev/null
fi
cmake --build "$NATIVE" --target bench_undelete_native bench_undelete_list bench_timed_run >/dev/null

"$ROOT/tools/setup.sh" --wine
. "$ROOT/tools/wine-env.sh"
# A prefix of the benchmarks' own, so that a test run (which recreates build/wineprefix) and a
# benchmark run never share one.
PREFIX="$BUILD/bench-prefix"
"$ROOT/tools/wine-prefix.sh" ensure "$PREFIX"
export WINEPREFIX="$PREFIX" XDG_DATA_HOME="$PREFIX/xdg-data"
mkdir -p "$XDG_DATA_HOME"
unset DISPLAY
LUMENTRA_XVFB_PID=""
. "$ROOT/tools/xvfb.sh"
builder="" scratch=""
cleanup() {
  [ -n "$builder" ] && kill "$builder" 2>/dev/null || true
  [ -n "$scratch" ] && rm -rf "$scratch"
  WINEPREFIX="$PREFIX" wineserver -k 2>/dev/null || true
  [ -n "$LUMENTRA_XVFB_PID" ] && kill "$LUMENTRA_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
setsid nohup wineserver -p >/dev/null 2>&1 </dev/null &
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

CACHE="$BUILD/bench-cache"
LOGS="$BUILD/bench-logs/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$CACHE" "$LOGS"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
note "logs in $LOGS; $( [ $quick = 1 ] && echo quick || echo full ) sizes"
note "load at start: $(uptime)"

failed=()
# run NAME COMMAND...: the command's output goes to the log; its figure lines to standard output.
run() {
  local name="$1" rc=0 t0=$SECONDS
  shift
  note "$name ..."
  "$@" >"$LOGS/$name.log" 2>&1 </dev/null || rc=$?
  if ! grep -E '^[a-z0-9_]+ (ratio|agree)=' "$LOGS/$name.log"; then
    echo "$name ratio=none target=none (no figure: see $LOGS/$name.log)"
    failed+=("$name")
  elif [ "$rc" -ne 0 ]; then
    failed+=("$name")
  fi
  note "$name: $((SECONDS - t0)) s, exit $rc"
}

if [ $quick = 1 ]; then
  JL=(--lists 30 --entries 1000 --links 200 --rounds 2) BD=(20000 100000) CL=(20000 500 1)
  UW=100000 UN=(100000 1) PEERS=(--ntfs-files 20000 --fat-files 10000 --rounds 1) JLDIR="$CACHE/jumplists-quick"
  SP=(--quick)
else
  JL=() BD=(200000 1000000) CL=(200000 5000 3)
  UW=1000000 UN=(1000000 3) PEERS=(--rounds 3) JLDIR="$CACHE/jumplists-full"
  SP=()
fi

wanted translation && run translation wine "$BUILD/bench/bench_i18n_translation.exe"
wanted drawtree && run drawtree wine "$BUILD/bench/bench_drawtree.exe"
if wanted jumplists; then
  mkdir -p "$JLDIR"  # making the shortcuts through Wine takes minutes: they are kept
  run jumplists wine "$BUILD/bench/bench_jumplists.exe" "${JL[@]}" --dir "$(winpath "$JLDIR")"
fi
if wanted browserdata; then
  # Generating the full-size databases takes a minute: they are kept in the prefix's temporary
  # folder and reused by the next full run (a quick run writes its own small ones there).
  kept="$PREFIX/drive_c/users/$(id -un)/Temp/lm_bench_browserdata"
  if [ $quick = 1 ]; then
    rm -rf "$kept" "$CACHE/browserdata.stamp"
    run browserdata wine "$BUILD/bench/bench_browserdata.exe" "${BD[@]}"
  else
    [ "$(cat "$CACHE/browserdata.stamp" 2>/dev/null)" = "${BD[*]}" ] || rm -rf "$kept"
    LUMENTRA_BENCH_KEEP=1 run browserdata wine "$BUILD/bench/bench_browserdata.exe" "${BD[@]}"
    [ -d "$kept" ] && echo "${BD[*]}" >"$CACHE/browserdata.stamp"
  fi
fi
if wanted cleaner; then
  # The trees are written natively: creating them file by file through Wine would take longer
  # than all the measured work. The search tree is kept in the cache; each deletion round's two
  # trees are written while the benchmark waits between rounds, on a memory file system when it
  # has room (LUMENTRA_BENCH_ROUNDS_DIR overrides): on this machine's disk one unlink costs up to
  # milliseconds under load, which would hide what the deletion itself costs and make the run
  # take half an hour.
  trees="$CACHE/cleaner-${CL[0]}-${CL[1]}"
  python3 "$ROOT/fixtures/cleaner/make_bench_trees.py" search "$trees" "${CL[0]}" "${CL[1]}" >&2
  need_kb=$(( CL[0] * 2 * 6 + 65536 ))
  if [ -n "${LUMENTRA_BENCH_ROUNDS_DIR:-}" ]; then
    scratch="$LUMENTRA_BENCH_ROUNDS_DIR/lumentra-cleaner-rounds-$$"
  elif [ -w /dev/shm ] && [ "$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)" -gt $(( need_kb * 3 )) ] &&
       [ "$(df -Pk /dev/shm | awk 'NR == 2 {print $4}')" -gt "$need_kb" ]; then
    scratch="/dev/shm/lumentra-cleaner-rounds-$$"
  else
    scratch="$CACHE/cleaner-rounds"
  fi
  note "cleaner: deletion trees in $scratch"
  mkdir -p "$scratch"
  python3 "$ROOT/fixtures/cleaner/make_bench_trees.py" rounds "$scratch" "${CL[@]}" --one-at-a-time \
    >"$LOGS/cleaner-trees.log" 2>&1 &
  builder=$!
  run cleaner wine "$BUILD/bench/bench_cleaner_bench.exe" "${CL[@]}" --prebuilt "$(winpath "$trees")" \
    --rounds-in "$(winpath "$scratch")"
  kill "$builder" 2>/dev/null || true
  wait "$builder" 2>/dev/null || true
  builder=""
  rm -rf "$scratch"
  scratch=""
fi
if wanted undelete_wine; then
  run undelete_wine wine "$BUILD/bench/bench_undelete.exe" "$UW" "$(winpath "$CACHE/undelete-synthetic-$UW.img")"
fi
if wanted undelete_native; then
  run undelete_native "$NATIVE/bench_undelete_native" "${UN[0]}" "$CACHE/undelete-synthetic-${UN[0]}.img" 0 "${UN[1]}"
fi
# The start page writes its profile into the prefix's own account and a second one (kept there
# between runs of the same sizes).
wanted startpage && run startpage wine "$BUILD/bench/bench_startpage.exe" "${SP[@]}"
wanted peers && run peers python3 "$ROOT/bench/undelete_peers.py" --build "$BUILD" "${PEERS[@]}"

note "load at end: $(uptime)"
# Figures outside their targets.
missed=$(cat "$LOGS"/*.log | grep -E '^[a-z0-9_]+ ratio=[0-9.]+ target=(<=|>=)' | awk '{
  v = substr($2, 7) + 0; t = substr($3, 8); op = substr(t, 1, 2); lim = substr(t, 3) + 0;
  if ((op == "<=" && v > lim) || (op == ">=" && v < lim)) printf "%s ", $1 }')
disagree=$(cat "$LOGS"/*.log | grep -E '^[a-z0-9_]+ agree=no' | awk '{printf "%s ", $1}')
note "outside their targets: ${missed:-none}; results differing from the peers: ${disagree:-none}"
if [ ${#failed[@]} -gt 0 ]; then
  note "did not run through: ${failed[*]}"
  exit 1
fi
