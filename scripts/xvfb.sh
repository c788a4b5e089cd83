#!/usr/bin/env bash
# scripts/xvfb.sh [--screen WxHxD] CMD [ARGS...]: runs CMD with a display of
# its own: a virtual X server (Xvfb, 24-bit colour, 1280x1024 unless
# --screen says otherwise) kept up between clients (-noreset), so every
# window test of CMD finds it, and ended when CMD ends. The server picks
# its display number itself (-displayfd): it claims the first free one as
# it starts, so runs started at the same moment (tests side by side, other
# users of the machine) never meet on one display.
set -euo pipefail
usage="usage: scripts/xvfb.sh [--screen WxHxD] CMD [ARGS...]   (runs CMD under a virtual X server)"
if [ $# -eq 0 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  echo "$usage"
  [ $# -eq 0 ] && exit 1 || exit 0
fi
screen=1280x1024x24
if [ "$1" = --screen ]; then
  [ $# -ge 3 ] || { echo "$usage" >&2; exit 1; }
  screen=$2
  shift 2
fi
command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian: xvfb)" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
finish() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
# The number comes on one line once the server takes clients: 30 seconds
# at most.
number=""
for _ in $(seq 1 300); do
  number=$(sed -n 's/^\([0-9][0-9]*\)$/\1/p' "$work/display")
  [ -n "$number" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$number" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb named no display within 30 seconds" >&2; exit 1; }
export DISPLAY=:$number
unset XAUTHORITY
set +e
"$@"
status=$?
exit "$status"
