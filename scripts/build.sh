#!/usr/bin/env bash
# scripts/build.sh <kind> [targets...]
#   release  g++, optimised as a packager builds it (Release) -> build/release
#   asan     clang, AddressSanitizer + UBSan, fuzzers         -> build/asan
#   tsan     clang, ThreadSanitizer                           -> build/tsan
#   clang-release  clang, optimised (Release), without tests  -> build/clang-release
# Every kind treats warnings as errors, so both compilers stay warning-clean.
# The build folder is configured again on every run, so a folder made with
# older settings follows these.
set -euo pipefail
usage="usage: scripts/build.sh [release|asan|tsan|clang-release] [TARGET...]   (default release; builds into build/KIND)"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
esac
cd "$(dirname "$0")/.."
kind=${1:-release}; shift || true

case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 -DQDV_SANITIZE=ON -DQDV_FUZZ=ON -DQDV_BENCH=OFF -DCMAKE_CXX_FLAGS=-O1) ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 -DQDV_TSAN=ON -DQDV_BENCH=OFF -DCMAKE_CXX_FLAGS=-O1) ;;
  clang-release)
           args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 -DQDV_TESTS=OFF -DQDV_BENCH=OFF) ;;
  *) echo "scripts/build.sh: unknown build kind: $kind" >&2; echo "$usage" >&2; exit 1 ;;
esac
# The sanitizer builds keep line tables only: their reports name file and
# line, and compiling and linking take a fifth less than with full debug
# information.
case "$kind" in
  asan|tsan) args+=(-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only) ;;
esac
# clang's builds link with lld, which links the many test programs in about
# half the time of the system linker.
case "$kind" in
  asan|tsan|clang-release)
    args+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
           -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld) ;;
esac
args+=(-DQDV_WERROR=ON)

dir=build/$kind
cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" --target "$@"
else
  cmake --build "$dir"
fi
