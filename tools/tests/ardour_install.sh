#!/usr/bin/env bash
# tools/tests/ardour_install.sh <cmake> <build folder>
# An install as a packager or an administrator runs it, found by a real
# host: `cmake --install --prefix /usr/local` staged below a folder puts
# the plug-ins and their QDV-resources into usr/local/lib/vst and the tools
# into usr/local/bin, and nothing anywhere else. Then, in a mount namespace
# of its own where the staged usr/local/lib stands in for /usr/local/lib,
# Ardour's scanner and Ardour (ardour7-lua, a fresh user with Ardour's
# default paths) find both QDV-VST.so and QDV-VST32.so there, side by side
# in one folder. Exits 77 (skipped) without ardour7-lua, its scanner or
# mount namespaces.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
  echo "usage: tools/tests/ardour_install.sh CMAKE BUILD_FOLDER   (installs and lets Ardour find the plug-in)"
  exit 0
fi
cmake=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour/find_ardour.sh"
unshare -rm true 2>/dev/null || skip_test "no mount namespaces here"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME QDV_RESOURCES

HOME=$work/nobody DESTDIR=$work/stage "$cmake" --install "$build" --prefix /usr/local >/dev/null
expected=$(cd "$build/shells/vst" && {
  printf 'usr/local/lib/vst/%s\n' QDV-VST.so QDV-VST32.so
  find QDV-resources -type f | sed 's|^|usr/local/lib/vst/|'
  printf 'usr/local/bin/%s\n' qdv-host qdv-render
} | sort)
found=$(cd "$work/stage" && find . -type f | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] || { diff <(echo "$expected") <(echo "$found"); echo "the staged install differs"; exit 1; }
[ ! -e "$work/nobody" ] || { echo "an install with a prefix wrote into HOME"; exit 1; }
echo "staged: plug-ins and QDV-resources in usr/local/lib/vst, the tools in usr/local/bin"

# The scanner runs as Ardour runs it at its first start (ardour7-lua does
# not scan by itself); its description lands in the fresh user's cache.
mkdir -p "$work/home"
out=$(HOME=$work/home QDV_SESSION=$work/home/session LD_LIBRARY_PATH=$(dirname "$scanner") \
  unshare -rm sh -c 'mount --bind "$1/stage/usr/local/lib" /usr/local/lib &&
                     "$2" -f /usr/local/lib/vst/QDV-VST.so /usr/local/lib/vst/QDV-VST32.so >/dev/null 2>&1 &&
                     LD_LIBRARY_PATH= timeout 300 "$3" "$4"' sh "$work" "$scanner" "$lua" "$here/ardour/find_qdv.lua" 2>&1) ||
  { echo "$out"; echo "ardour7-lua failed"; exit 1; }
grep -q '^lxvst path: .*/usr/local/lib/vst' <<<"$out" || { echo "$out"; echo "Ardour's default path lacks /usr/local/lib/vst"; exit 1; }
for found in 'QDV in /usr/local/lib/vst/QDV-VST.so' 'QDV 32 in /usr/local/lib/vst/QDV-VST32.so'; do
  grep -qx "found $found" <<<"$out" || { echo "$out"; echo "Ardour did not find $found"; exit 1; }
done
echo "Ardour found both plug-ins in /usr/local/lib/vst with its default paths"
