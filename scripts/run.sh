#!/usr/bin/env bash
# The main job: installs what the build needs, builds the plug-ins and the
# tools first, then everything else (tests and benchmarks; optimised, g++),
# renders the demo groove through the VST deliverable with the demo
# kit into build/release/groove.wav (the main stereo pair; every output in
# groove-all-outputs.wav, the host's report in groove-report.txt beside it),
# generates and renders the benchmark groove and prints its real-time factor
# (as the kit is loaded, then with the full effect chain), and runs the
# benchmarks. CMAKE_BUILD_PARALLEL_LEVEL sets how many build jobs run at once
# (default: what Ninja picks, two more than the processors).
set -euo pipefail
usage="usage: scripts/run.sh   (builds everything, renders the demo and the benchmark groove, runs the benchmarks;
       CMAKE_BUILD_PARALLEL_LEVEL=N runs N build jobs at once)"
case $# in
  0) ;;
  *) if [ "$1" = -h ] || [ "$1" = --help ]; then echo "$usage"; exit 0; fi
     echo "scripts/run.sh takes no arguments" >&2; echo "$usage" >&2; exit 1 ;;
esac
cd "$(dirname "$0")/.."
./scripts/deps.sh release
# The plug-ins and the tools come first, so they are there to use while the
# tests and benchmarks build.
echo "== building the plug-ins and the tools into build/release"
./scripts/build.sh release qdv_vst qdv_vst32 qdv-render qdv-host
echo "== the plug-ins are built (build/release/shells/vst); building the tests and benchmarks"
./scripts/build.sh release

out=build/release
plugin=$out/shells/vst/QDV-VST.so

echo "== rendering tools/demo/groove.txt through $plugin into $out/groove.wav"
"$out/tools/qdv-host" "$plugin" --kit tools/demo --script tools/demo/groove.txt --stereo-out "$out/groove.wav" \
  --out "$out/groove-all-outputs.wav" --report "$out/groove-report.txt"

echo "== the benchmark groove (10 minutes, 8 drums of 10 velocity layers) into $out/bench-groove"
"$out/bench/groove/qdv-bench-groove" "$out/bench-groove"
echo "== rendering the benchmark groove, the kit as loaded"
BENCH_OUT_WAV="$out/bench-groove/groove.wav" \
  "$out/tools/qdv-render" --plugin "$plugin" "$out/bench-groove/kit" "$out/bench-groove/groove.mid"
echo "== rendering the benchmark groove, full chain"
"$out/tools/qdv-render" --plugin "$plugin" --full-chain --out "$out/bench-groove/groove-full-chain.wav" \
  "$out/bench-groove/kit" "$out/bench-groove/groove.mid"

shopt -s nullglob
for b in "$out"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.05
done
