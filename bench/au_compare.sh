#!/usr/bin/env bash
# bench/au_compare.sh [BUILD_DIR] [SECONDS]
# The benchmark groove (SECONDS long, default 600) through QDV-AU with
# qdv-auhost against its render through QDV-VST.so with qdv-render: the
# same kit (its bank chunk as the unit's "vstdata"), notes, tempo and blocks
# of 256 frames, for as many frames as qdv-render renders. Each run is
# pinned to one core, three rounds. qdv-render reports the processor time of
# its render; qdv-auhost's is its whole run less a run of the same script
# that stops before the first render (loading, restoring, initialising).
# Prints the medians: processor seconds, real-time factors and their ratio.
#
# BUILD_DIR defaults to build/release (./scripts/build.sh release).
set -euo pipefail
usage="usage: bench/au_compare.sh [BUILD_DIR] [SECONDS]   (default build/release, 600)"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
esac
[ $# -le 2 ] || { echo "$usage" >&2; exit 1; }
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-600}
render=$build/tools/qdv-render
plugin=$build/shells/vst/QDV-VST.so
auhost=$build/tools/auhost/qdv-auhost
unit=$build/shells/au/QDV-AU.component
groove=$build/bench/groove/qdv-bench-groove
augroove=$build/bench/au/qdv-au-groove
for f in "$render" "$plugin" "$auhost" "$unit/QDV-AU.so" "$groove" "$augroove"; do
  [ -e "$f" ] || { echo "missing $f: build first (./scripts/build.sh release)" >&2; exit 3; }
done
rounds=5
rate=44100
core=$(( $(nproc) - 1 ))

work=$build/bench-au-compare
rm -rf "$work"
mkdir -p "$work/home"
# The plug-ins' preferences and library go into the work folder.
export XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
"$groove" "$work" --seconds "$seconds" >/dev/null

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cpu_of() {  # the user + system seconds of a command
  /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 4; }
  awk '{ print $1 + $2 }' "$work/time.txt"
}

audio=""
: >"$work/vst.txt"; : >"$work/au.txt"; : >"$work/start.txt"
for round in $(seq "$rounds"); do
  out=$(taskset -c "$core" "$render" --plugin "$plugin" "$work/kit" "$work/groove.mid" 2>/dev/null)
  echo "$out" | sed -n 's/^cpu_seconds=//p' >>"$work/vst.txt"
  audio=$(echo "$out" | sed -n 's/^audio_seconds=//p')
  if [ "$round" = 1 ]; then
    frames=$(awk -v s="$audio" -v r="$rate" 'BEGIN { printf "%d", s * r + 0.5 }')
    "$augroove" "$work/kit" "$work/groove.mid" "$frames" "$work"
    # The same script up to its first render.
    awk '/^(midi|render|blocks) / { exit } { print }' "$work/groove.txt" >"$work/groove-start.txt"
  fi
  cpu_of taskset -c "$core" "$auhost" "$unit" --script "$work/groove.txt" --report /dev/null >>"$work/au.txt"
  cpu_of taskset -c "$core" "$auhost" "$unit" --script "$work/groove-start.txt" --report /dev/null >>"$work/start.txt"
done

vst=$(median <"$work/vst.txt")
au_all=$(median <"$work/au.txt")
au_start=$(median <"$work/start.txt")
# Each round's ratio of the real-time factors: rounds run close together,
# so a busy machine weighs on both alike.
ratio=$(paste "$work/vst.txt" "$work/au.txt" "$work/start.txt" | awk '{ print 100 * $1 / ($2 - $3) }' | median)
awk -v a="$audio" -v v="$vst" -v all="$au_all" -v start="$au_start" -v ratio="$ratio" 'BEGIN {
  au = all - start
  printf "audio_seconds=%.3f\n", a
  printf "qdv-render (QDV-VST.so): cpu_seconds=%.3f rtf=%.1f\n", v, a / v
  printf "qdv-auhost (QDV-AU): cpu_seconds=%.3f (whole run %.3f, before the first render %.3f) rtf=%.1f\n", au, all, start, a / au
  printf "QDV-AU real-time factor / QDV-VST (median of the rounds): %.1f%%\n", ratio
}'
