#!/usr/bin/env bash
# Builds and runs every test twice: the optimised Release build a packager
# makes (g++) and a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang), both with warnings as errors; builds the plug-ins optimised with
# clang too (warnings as errors: the other compiler's optimiser warns
# differently), then runs the thread tests under ThreadSanitizer and the
# fuzz targets under AddressSanitizer, sharing FUZZ_SECONDS (default 240)
# between them.
set -euo pipefail
usage="usage: [FUZZ_SECONDS=240] scripts/test.sh   (builds and runs every test, then fuzzes)"
case $# in
  0) ;;
  *) if [ "$1" = -h ] || [ "$1" = --help ]; then echo "$usage"; exit 0; fi
     echo "scripts/test.sh takes no arguments" >&2; echo "$usage" >&2; exit 1 ;;
esac
cd "$(dirname "$0")/.."
./scripts/deps.sh test

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== release build (g++)"
./scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== plug-ins, optimised (clang, Release)"
./scripts/build.sh clang-release qdv_vst qdv_vst32

echo "== sanitizer build (clang, ASan + UBSan)"
./scripts/build.sh asan
ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== thread tests (clang, TSan)"
./scripts/build.sh tsan
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threads --no-tests=ignore

echo "== fuzzing"
./scripts/fuzz.sh "${FUZZ_SECONDS:-240}"
