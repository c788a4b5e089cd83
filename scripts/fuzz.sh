#!/usr/bin/env bash
# scripts/fuzz.sh [seconds]: runs every libFuzzer target of the sanitizer
# build, starting from its kept corpus, sharing one time budget (default 240
# seconds) between the targets by their shares (<target>.share beside each,
# from qdv_fuzzer's SHARE: the engine targets, tens of inputs a second,
# weigh more than the file readers, thousands a second), at least 5 seconds
# each. Any finding fails.
set -euo pipefail
usage="usage: scripts/fuzz.sh [SECONDS]   (runs the fuzz targets of build/asan for SECONDS in all, default 240)"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  ""|*[!0-9]*) [ -z "${1:-}" ] || { echo "scripts/fuzz.sh: SECONDS is a whole number, not $1" >&2; echo "$usage" >&2; exit 1; } ;;
esac
cd "$(dirname "$0")/.."
budget=${1:-240}
shopt -s nullglob
fuzzers=()
for fuzzer in build/asan/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] && fuzzers+=("$fuzzer")
done
# Nothing to fuzz is no success: the targets come with the sanitizer build.
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "scripts/fuzz.sh: no fuzz targets in build/asan/fuzz: build them first with scripts/build.sh asan" >&2
  exit 1
fi
min_seconds=5
share_of() { local s; s=$(cat "$1.share" 2>/dev/null || true); case "$s" in ""|*[!0-9]*|0) echo 1 ;; *) echo "$s" ;; esac; }
shares=0
for fuzzer in "${fuzzers[@]}"; do shares=$((shares + $(share_of "$fuzzer"))); done
found=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  seconds=$(( budget * $(share_of "$fuzzer") / (shares > 0 ? shares : 1) ))
  [ "$seconds" -ge "$min_seconds" ] || seconds=$min_seconds
  seed=$(cat "build/asan/fuzz/$name.corpus" 2>/dev/null || true)
  work=$(mktemp -d)
  echo "-- $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work" ${seed:+"$seed"} 2>&1 | tail -n 12
  rm -rf "$work"
  found=$((found + 1))
done
echo "fuzz targets run: $found"
