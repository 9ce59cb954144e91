# Sourced: makes sure a display exists. Without one it starts Xvfb and lets the server pick a
# free display number itself (-displayfd): the server takes the number's lock file atomically,
# so two runs starting together never share or steal a display. Sets LUMENTRA_XVFB_PID when it
# started one; fails (returns 1) when Xvfb did not come up.
if [ -z "${DISPLAY:-}" ]; then
  _lm_xvfb_out="$(mktemp "${TMPDIR:-/tmp}/lumentra-xvfb.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$_lm_xvfb_out" >/dev/null 2>&1 &
  LUMENTRA_XVFB_PID=$!
  _lm_xvfb_n=""
  for _ in $(seq 100); do
    _lm_xvfb_n="$(tr -dc '0-9' <"$_lm_xvfb_out")"
    [ -n "$_lm_xvfb_n" ] && [ -e "/tmp/.X11-unix/X$_lm_xvfb_n" ] && break
    kill -0 "$LUMENTRA_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$_lm_xvfb_out"
  if [ -z "$_lm_xvfb_n" ] || [ ! -e "/tmp/.X11-unix/X$_lm_xvfb_n" ]; then
    echo "xvfb: the virtual display did not start" >&2
    kill "$LUMENTRA_XVFB_PID" 2>/dev/null || true
    LUMENTRA_XVFB_PID=""
    unset _lm_xvfb_out _lm_xvfb_n
    return 1 2>/dev/null || exit 1
  fi
  export DISPLAY=":$_lm_xvfb_n"
  unset _lm_xvfb_out _lm_xvfb_n
fi
