#!/usr/bin/env bash
# tools/fuzz.sh NAME SECONDS: builds the libFuzzer harness fuzz/fuzz_NAME.cpp with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, and runs it for SECONDS
# on a corpus that starts from fuzz/seeds/NAME. Inputs that fail are kept in
# build-fuzz/findings/NAME/. tools/fuzz.sh --list names the harnesses.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [ "${1:-}" = "--list" ]; then
  for f in fuzz/fuzz_*.cpp; do n=${f#fuzz/fuzz_}; echo "${n%.cpp}"; done
  exit 0
fi
if [ $# -ne 2 ] || [ ! -f "fuzz/fuzz_$1.cpp" ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz.sh NAME SECONDS   (NAME one of: $(tools/fuzz.sh --list | tr '\n' ' '))" >&2
  exit 2
fi
name=$1
seconds=$2

tools/install-deps.sh

build_dir=${QUORVEL_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${QUORVEL_FUZZ_JOBS:-3}
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$build_dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_FUZZERS=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build_dir" --parallel "$jobs" --target "fuzz_$name"

corpus="$build_dir/corpus/$name"
findings="$build_dir/findings/$name"
mkdir -p "$corpus" "$findings"
# The harnesses write their inputs to files: in memory, where the file system offers it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
# Each run starts from the seeds and what earlier runs found; -timeout and -rss_limit_mb
# make a hang or a runaway allocation a finding too.
"$build_dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "fuzz/seeds/$name"
