#!/usr/bin/env bash
# scripts/xvfb.sh CMD [ARGS...]: runs CMD with a display of its own: a
# virtual X server (Xvfb, 24-bit colour) on a free display number, kept up
# between clients (-noreset), so every window test of CMD finds it.
set -euo pipefail
if [ $# -eq 0 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  echo "usage: scripts/xvfb.sh CMD [ARGS...]   (runs CMD under a virtual X server)"
  [ $# -eq 0 ] && exit 1 || exit 0
fi
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian: xvfb xauth)" >&2; exit 1; }
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -nolisten tcp" "$@"
