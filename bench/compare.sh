#!/usr/bin/env bash
# bench/compare.sh [BUILD_DIR]
# Renders the benchmark groove (10 minutes, 8 drums of 10 velocity layers)
# to WAV with qdv-render (the kit as loaded, then with the full chain), with
# DrumGizmo from the same samples, with FluidSynth (TimGM6mb) and with the
# bare mixer qdv-floor-mixer (the same voices with their gains and pans,
# nothing else: the floor), each run pinned to one core, the renderers
# alternated, three rounds. Prints, per renderer, the median over the rounds
# of the whole process's CPU time (user + system), its peak resident memory
# and its real-time factor (the groove's length over that CPU time), our
# ratios to DrumGizmo and our times over the floor's.
#
# Before that a tempo probe (two kicks 8 beats apart) is rendered by each:
# every renderer must place the second kick where the file's tempo puts it.
# DrumGizmo's MIDI file input plays at a speed of its own; its speed option
# is set from the probe so that it keeps the file's tempo, and checked again.
#
# BUILD_DIR defaults to build/release (built by ./scripts/build.sh release).
# The packages it needs are installed first (scripts/deps.sh compare).
set -euo pipefail
usage="usage: bench/compare.sh [BUILD_DIR]   (default build/release)"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
esac
[ $# -le 1 ] || { echo "$usage" >&2; exit 1; }
cd "$(dirname "$0")/.."
./scripts/deps.sh compare
build=${1:-build/release}
render=$build/tools/qdv-render
plugin=$build/shells/vst/QDV-VST.so
groove=$build/bench/groove/qdv-bench-groove
onsets=$build/bench/groove/qdv-probe-onsets
floor=$build/bench/groove/qdv-floor-mixer
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
for f in "$render" "$plugin" "$groove" "$onsets" "$floor"; do
  [ -e "$f" ] || { echo "missing $f: build first (./scripts/build.sh release)" >&2; exit 3; }
done

rounds=3
seconds=600
rate=44100
tempo_beats=8          # beats between the probe's kicks
bpm=120
tolerance=0.005        # how far a probe's distance may lie from the tempo's
# One core for every run: the last one the machine has.
core=$(( $(nproc) - 1 ))

work=$build/bench-compare
mkdir -p "$work"
"$groove" "$work" --seconds "$seconds" >/dev/null
kit=$work/kit
dgvalidator --pedantic "$kit/drumkit.xml" >/dev/null || { echo "dgvalidator refuses $kit/drumkit.xml" >&2; exit 3; }

# ---- the renderers: each writes the MIDI file $2 to WAV file(s) named by $3 ----
dg_speed=1.0
# Sets cmd to the command of renderer $1.
command_of() {
  case $1 in
    qdv)        cmd=("$render" --plugin "$plugin" --out "$3.wav" "$kit" "$2") ;;
    qdv_full)   cmd=("$render" --plugin "$plugin" --full-chain --out "$3.wav" "$kit" "$2") ;;
    # DrumGizmo writes one file per channel: $3Left-0.wav and $3Right-1.wav.
    drumgizmo)  cmd=(drumgizmo -i midifile -I "file=$2,midimap=$kit/midimap.xml,speed=$dg_speed"
                     -o wavfile -O "file=$3,srate=$rate" "$kit/drumkit.xml") ;;
    fluidsynth) cmd=(fluidsynth -ni -q -F "$3.wav" -r "$rate" -T wav -O float "$soundfont" "$2") ;;
    floor)      cmd=("$floor" --out "$3.wav" "$kit" "$2") ;;
  esac
}
first_file() { if [ -e "$1.wav" ]; then echo "$1.wav"; else echo "$1Left-0.wav"; fi; }

# The distance in frames between the first two onsets of the probe.
probe_distance() {
  local name=$work/probe-$1
  rm -f "$name"*.wav
  command_of "$1" "$work/probe.mid" "$name"
  "${cmd[@]}" >/dev/null 2>&1
  local at
  at=$("$onsets" "$(first_file "$name")" | sed -n 1,2p | tr '\n' ' ')
  rm -f "$name"*.wav
  set -- $at
  [ $# -eq 2 ] || { echo 0; return; }
  echo $(( $2 - $1 ))
}
expected=$(( tempo_beats * 60 * rate / bpm ))
within() { awk -v d="$1" -v e="$expected" -v t="$tolerance" 'BEGIN { r = d / e - 1; exit !(r <= t && r >= -t) }'; }

echo "== tempo probe: two kicks $tempo_beats beats apart at $bpm BPM, $expected frames"
distance=$(probe_distance drumgizmo)
if ! within "$distance"; then
  dg_speed=$(awk -v d="$distance" -v e="$expected" 'BEGIN { printf "%.4f", d / e }')
  echo "drumgizmo: $distance frames at speed 1.0: speed $dg_speed keeps the file's tempo"
fi
for r in qdv qdv_full drumgizmo fluidsynth floor; do
  distance=$(probe_distance "$r")
  if within "$distance"; then
    echo "$r: $distance frames"
  else
    echo "$r: $distance frames: it does not keep the file's tempo" >&2
    exit 4
  fi
done

# ---- the rounds ----
renderers=(qdv qdv_full drumgizmo fluidsynth floor)
declare -A cpu mem
timing=$work/time.txt
for round in $(seq 1 "$rounds"); do
  for r in "${renderers[@]}"; do
    out=$work/groove-$r
    rm -f "$out"*.wav
    command_of "$r" "$work/groove.mid" "$out"
    /usr/bin/time -o "$timing" -f "%U %S %M" taskset -c "$core" "${cmd[@]}" >/dev/null 2>&1
    read -r user system peak < "$timing"
    cpu[$r]+="$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }') "
    mem[$r]+="$peak "
    echo "round $round: $r: $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }') s CPU, $(( peak / 1024 )) MB"
    rm -f "$out"*.wav
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "== median of $rounds rounds, one core, the ${seconds}-second groove"
printf "%-22s %10s %12s %10s\n" renderer "CPU (s)" "peak (MB)" "x real time"
declare -A med
for r in "${renderers[@]}"; do
  med[$r]=$(echo "${cpu[$r]}" | median)
  peak=$(echo "${mem[$r]}" | median)
  printf "%-22s %10.2f %12d %10.1f\n" "$r" "${med[$r]}" $(( peak / 1024 )) \
    "$(awk -v s="$seconds" -v c="${med[$r]}" 'BEGIN { print s / c }')"
done
awk -v a="${med[drumgizmo]}" -v b="${med[qdv]}" -v c="${med[qdv_full]}" -v f="${med[floor]}" 'BEGIN {
  printf "speed against DrumGizmo: %.2fx as loaded, %.2fx with the full chain\n", a / b, a / c
  printf "time over the bare mixer: %.2fx as loaded, %.2fx with the full chain\n", b / f, c / f }'
