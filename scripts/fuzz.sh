#!/usr/bin/env bash
# scripts/fuzz.sh [seconds]: runs every libFuzzer target of the sanitizer
# build, starting from its kept corpus, sharing one time budget (default 240
# seconds) evenly between the targets, at least 10 seconds each. Any finding
# fails.
set -euo pipefail
usage="usage: scripts/fuzz.sh [SECONDS]   (runs the fuzz targets of build/asan for SECONDS in all, default 240)"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  ""|*[!0-9]*) [ -z "${1:-}" ] || { echo "scripts/fuzz.sh: SECONDS is a whole number, not $1" >&2; echo "$usage" >&2; exit 1; } ;;
esac
cd "$(dirname "$0")/.."
budget=${1:-240}
shopt -s nullglob
fuzzers=(build/asan/fuzz/*_fuzz)
count=${#fuzzers[@]}
seconds=$(( count > 0 ? budget / count : budget ))
[ "$seconds" -ge 10 ] || seconds=10
found=0
for fuzzer in "${fuzzers[@]}"; do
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
