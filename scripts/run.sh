#!/usr/bin/env bash
# The main job: installs what the build needs, builds everything (optimised,
# g++) and runs the programs that exist: the benchmarks, and the host tool
# rendering a groove through the plug-in once both are built.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/build.sh release

shopt -s nullglob
host=build/release/tools/qdv-host
# The drum machine's VST deliverable when the build has it, otherwise the
# framework's voice test instrument (a sine voice per note, 64 voices).
plugin=""
for candidate in build/release/shells/vst/QDV-VST.so build/release/Source/Synth/tests/plugin/QDVVoiceTest.so; do
  if [ -f "$candidate" ]; then plugin=$candidate; break; fi
done
if [ -x "$host" ] && [ -n "$plugin" ]; then
  echo "== rendering tools/demo/groove.txt through $plugin into build/release/groove.wav"
  "$host" "$plugin" --script tools/demo/groove.txt --out build/release/groove.wav
fi

for b in build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.05
done
