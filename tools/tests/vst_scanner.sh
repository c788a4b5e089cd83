# tools/tests/vst_scanner.sh, sourced by the scanner checks: finds Ardour's
# VST 2 plug-in scanner (exits 77, skipped, when it is not installed) in
# $scanner, with its libraries on the path, a private HOME removed on exit
# and leak checking off (the scanner is not ours).
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | sed -n 1p || true)
[ -n "$scanner" ] || skip_test "no VST 2 scanner installed"

export LD_LIBRARY_PATH=$(dirname "$scanner")
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
export ASAN_OPTIONS=detect_leaks=0
