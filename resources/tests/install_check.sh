#!/usr/bin/env bash
# resources/tests/install_check.sh <cmake> <build folder> <resource folder>
# Installs the VST component for a fresh user and checks that the bitmap
# folder arrived beside both plug-ins in that user's ~/.vst, the same files
# as the build made.
set -euo pipefail
cmake=$1 build=$2 built=$3
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
"$cmake" --install "$build" --component vst >/dev/null
for file in QDV-VST.so QDV-VST32.so; do
  [ -f "$HOME/.vst/$file" ] || { echo "missing $HOME/.vst/$file"; exit 1; }
done
count=0
for png in "$built"/bmp*.png; do
  installed="$HOME/.vst/QDV-resources/$(basename "$png")"
  cmp -s "$png" "$installed" || { echo "missing or different: $installed"; exit 1; }
  count=$((count + 1))
done
[ "$count" -eq "$(ls "$HOME/.vst/QDV-resources" | wc -l)" ] || { echo "unexpected files in QDV-resources"; exit 1; }
[ "$count" -gt 0 ] || { echo "no bitmaps in $built"; exit 1; }
echo "QDV-resources ($count bitmaps) installed beside both plug-ins"
