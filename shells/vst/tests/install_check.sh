#!/usr/bin/env bash
# shells/vst/tests/install_check.sh <cmake> <build folder>
# Installs the VST component for a fresh user and checks that both plug-ins
# arrived in that user's ~/.vst.
set -euo pipefail
cmake=$1 build=$2
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
"$cmake" --install "$build" --component vst
for file in QDV-VST.so QDV-VST32.so; do
  [ -f "$HOME/.vst/$file" ] || { echo "missing $HOME/.vst/$file"; exit 1; }
done
echo "both plug-ins installed into ~/.vst"
