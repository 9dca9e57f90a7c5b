#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the tests.
#   tools/test.sh              a release build in build/ (what CI runs)
#   tools/test.sh --sanitize   a clang build with AddressSanitizer and UndefinedBehaviorSanitizer
#                              in build-sanitize/; any report fails the test that made it
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: tools/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done

tools/install-deps.sh

if [ "$sanitize" -eq 0 ]; then
  build_dir=${QUORVEL_BUILD_DIR:-build}
  jobs=$(nproc)
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build_dir" --parallel "$jobs"
  cd "$build_dir"
  ctest --output-on-failure --parallel "$jobs"
  exit 0
fi

# The sanitized build needs far more memory per compiler and runs several times slower, so
# it uses fewer jobs than the machine has.
build_dir=${QUORVEL_SANITIZE_BUILD_DIR:-build-sanitize}
jobs=${QUORVEL_SANITIZE_JOBS:-3}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build_dir" --parallel "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Only tables the process keeps until it ends may be left unfreed (tools/lsan.supp).
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
cd "$build_dir"
ctest --output-on-failure --parallel "$jobs"
