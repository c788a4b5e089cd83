#!/usr/bin/env bash
# scripts/deps.sh [test|compare]
# Installs the Debian 12 packages the build needs, and with "test" also what
# the tests use (a real VST 2 host's plug-in scanner and GUI, a virtual X
# server and the X tools that look at windows, zenity, which shows the
# editor's questions and file panels, DrumGizmo's kit validator),
# with "compare" what bench/compare.sh runs. Does nothing when they
# are all present already; needs root (or sudo) otherwise.
set -euo pipefail
usage="usage: scripts/deps.sh [test|compare]   (installs the Debian packages the build, the tests or bench/compare.sh need)"
case "${1:-}" in
  ""|test|compare) ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "scripts/deps.sh: unknown argument $1" >&2; echo "$usage" >&2; exit 1 ;;
esac

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev llvm lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev fonts-dejavu-core libxcb-keysyms1-dev libxcb-xtest0-dev libsndfile1-dev
)
if [ "${1:-}" = "test" ]; then
  PACKAGES+=(ardour drumgizmo xvfb xauth x11-utils xdotool zenity)
fi
# bench/compare.sh: the renderers it measures ours against, and its timer.
if [ "${1:-}" = "compare" ]; then
  PACKAGES+=(drumgizmo fluidsynth timgm6mb-soundfont time)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
