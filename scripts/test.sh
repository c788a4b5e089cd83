#!/usr/bin/env bash
# Builds and runs every test twice: the optimised Release build a packager
# makes (g++), then the fast kernels against their references on the whole
# benchmark groove, and a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang), both with warnings as errors; builds the plug-ins optimised with
# clang too (warnings as errors: the other compiler's optimiser warns
# differently), then runs the thread tests under ThreadSanitizer and the
# fuzz targets under AddressSanitizer, sharing FUZZ_SECONDS (default 240)
# between them. Everything runs under a virtual X server (scripts/xvfb.sh).
# QDV_JOBS sets how many tests run at once (default: one per processor) and,
# unless CMAKE_BUILD_PARALLEL_LEVEL names another number, how many build
# jobs (default: what Ninja picks, two more than the processors).
set -euo pipefail
usage="usage: [FUZZ_SECONDS=240] [QDV_JOBS=N] scripts/test.sh   (builds and runs every test, then fuzzes;
       QDV_JOBS tests and build jobs run at once, default one test per processor;
       CMAKE_BUILD_PARALLEL_LEVEL=N sets the build jobs apart)"
case $# in
  0) ;;
  *) if [ "$1" = -h ] || [ "$1" = --help ]; then echo "$usage"; exit 0; fi
     echo "scripts/test.sh takes no arguments" >&2; echo "$usage" >&2; exit 1 ;;
esac
cd "$(dirname "$0")/.."
./scripts/deps.sh test
# Every suite runs with a virtual X server of its own, so the window tests
# run (they skip without a display, and fail without one when CI is set).
if [ -z "${QDV_TEST_DISPLAY:-}" ]; then
  export QDV_TEST_DISPLAY=1
  exec ./scripts/xvfb.sh ./scripts/test.sh "$@"
fi

jobs=${QDV_JOBS:-$(nproc)}
case "$jobs" in
  ""|*[!0-9]*|0) echo "scripts/test.sh: QDV_JOBS is a number of tests at once, not $jobs" >&2; exit 1 ;;
esac
if [ -n "${QDV_JOBS:-}" ] && [ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
  export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# fontconfig keeps a process-wide cache that it never frees; our own
# allocations stay checked.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== release build (g++)"
./scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs"

# The fast kernels against their references on the whole ten-minute
# benchmark groove, as loaded and through the full chain (each check runs
# its two renders at once).
echo "== fast kernels on the whole benchmark groove"
groove=build/release/kernel-check
build/release/bench/groove/qdv-bench-groove "$groove" >/dev/null
build/release/bench/groove/qdv-kernel-check "$groove/kit" "$groove/groove.mid"
build/release/bench/groove/qdv-kernel-check --full-chain "$groove/kit" "$groove/groove.mid"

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
