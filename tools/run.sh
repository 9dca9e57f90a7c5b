#!/usr/bin/env bash
# tools/run.sh [FILE...]: builds the program when needed and starts it with the files.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$root/build}"

if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then
  if [ -x "$root/tools/install-deps.sh" ]; then
    "$root/tools/install-deps.sh"
  else
    echo "cmake and ninja are needed to build the program" >&2
    exit 1
  fi
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target quorvel

exec "$build/src/quorvel" "$@"
