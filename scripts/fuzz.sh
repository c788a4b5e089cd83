#!/usr/bin/env bash
# scripts/fuzz.sh [seconds]: runs every libFuzzer target of the sanitizer
# build for the given time, starting from its kept corpus. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shopt -s nullglob
found=0
for fuzzer in build/asan/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  seed=$(cat "build/asan/fuzz/$name.corpus" 2>/dev/null || true)
  work=$(mktemp -d)
  echo "-- $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work" ${seed:+"$seed"} 2>&1 | tail -n 12
  rm -rf "$work"
  found=$((found + 1))
done
echo "fuzz targets run: $found"
