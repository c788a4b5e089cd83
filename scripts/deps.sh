#!/usr/bin/env bash
# scripts/deps.sh [test]
# Installs the Debian 12 packages the build needs, and with "test" also what
# the tests use (a real VST 2 host's plug-in scanner and GUI, a virtual X
# server and the X tools that look at windows). Does nothing when they
# are all present already; needs root (or sudo) otherwise.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev llvm
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev fonts-dejavu-core libxcb-keysyms1-dev libxcb-xtest0-dev
)
if [ "${1:-}" = "test" ]; then
  PACKAGES+=(ardour xvfb xauth x11-utils xdotool)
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
