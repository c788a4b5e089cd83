#!/usr/bin/env bash
# resources/tests/install_check.sh <cmake> <build folder> <resource folder>
# Installs the VST component for a fresh user and checks that the bitmap
# folder (with the factory kit) arrived beside both plug-ins in that user's ~/.vst, the same files
# as the build made; then that a staged install (DESTDIR) puts the folder
# below the staging folder, once.
set -euo pipefail
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
  echo "usage: resources/tests/install_check.sh CMAKE BUILD_FOLDER RESOURCE_FOLDER   (installs the plug-ins for a fresh user and checks their bitmaps)"
  exit 0
fi
cmake=$1 build=$2 built=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every bitmap and kit of the build, the same bytes, and nothing else in the
# folder.
same_folder() {
  local installed=$1 count=0
  for file in "$built"/bmp*.png "$built"/*.QD_V_Kit; do
    [ -e "$file" ] || continue
    cmp -s "$file" "$installed/$(basename "$file")" || { echo "missing or different: $installed/$(basename "$file")"; exit 1; }
    count=$((count + 1))
  done
  [ "$count" -gt 0 ] || { echo "no bitmaps in $built"; exit 1; }
  [ "$count" -eq "$(ls "$installed" | wc -l)" ] || { echo "unexpected files in $installed"; exit 1; }
}

export HOME=$work/home
mkdir -p "$HOME"
"$cmake" --install "$build" --component vst >/dev/null
for file in QDV-VST.so QDV-VST32.so; do
  [ -f "$HOME/.vst/$file" ] || { echo "missing $HOME/.vst/$file"; exit 1; }
done
same_folder "$HOME/.vst/QDV-resources"

export HOME=$work/user
DESTDIR=$work/stage "$cmake" --install "$build" --component vst >/dev/null
same_folder "$work/stage$HOME/.vst/QDV-resources"
[ ! -e "$work/stage$work/stage$HOME/.vst/QDV-resources" ] || { echo "the staging folder was added twice"; exit 1; }
echo "QDV-resources installed beside both plug-ins, and below DESTDIR once"
