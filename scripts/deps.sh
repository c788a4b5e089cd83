#!/usr/bin/env bash
# scripts/deps.sh [KIND]
# Installs the Debian 12 packages a build kind needs:
#   release (the default)  g++, CMake, Ninja and the libraries: what the
#                          packager's build and scripts/run.sh need
#   clang-release          and clang with its linker, lld
#   asan, tsan, fuzz       and clang's sanitizer runtime and llvm (whose
#                          symbolizer names the lines in sanitizer reports)
#   test                   all of the above, and what the tests use (a real
#                          VST 2 host's plug-in scanner and GUI, a virtual X
#                          server and the X tools that look at windows,
#                          zenity, which shows the editor's questions and
#                          file panels, DrumGizmo's kit validator,
#                          ImageMagick, whose import takes the screen
#                          pictures of the tests in a real host's GUI,
#                          Python 3, which runs a test's table maker)
#   compare                the release build's, and what bench/compare.sh runs
# Does nothing when they are all present already; needs root (or sudo)
# otherwise.
set -euo pipefail
usage="usage: scripts/deps.sh [release|clang-release|asan|tsan|fuzz|test|compare]   (installs the Debian packages that build kind, the tests or bench/compare.sh need; default release)"
kind=${1:-release}
case "$kind" in
  release|clang-release|asan|tsan|fuzz|test|compare) ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "scripts/deps.sh: unknown argument $kind" >&2; echo "$usage" >&2; exit 1 ;;
esac

# Every kind: the g++ build with its tests and benchmarks.
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev fonts-dejavu-core libxcb-keysyms1-dev libxcb-xtest0-dev libxkbcommon-dev libsndfile1-dev
)
# The clang builds (scripts/build.sh links them with lld); the sanitizer
# builds also need clang's runtime libraries.
case "$kind" in
  clang-release) PACKAGES+=(clang lld) ;;
  asan|tsan|fuzz|test) PACKAGES+=(clang lld libclang-rt-14-dev llvm) ;;
esac
if [ "$kind" = "test" ]; then
  PACKAGES+=(ardour drumgizmo xvfb xauth x11-utils xdotool zenity imagemagick python3)
fi
# bench/compare.sh: the renderers it measures ours against, and its timer.
if [ "$kind" = "compare" ]; then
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
