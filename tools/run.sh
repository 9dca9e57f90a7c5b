#!/usr/bin/env bash
# tools/run.sh [FILE...]: installs what the build needs, builds the program and starts it with
# the files. It builds what tools/test.sh builds, into the same folder, so running one after
# the other never builds everything again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$root/build}"

# Quick when everything is there; on a fresh machine it brings the libraries too, which the
# configure step needs even where cmake and ninja already exist.
"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target quorvel

exec "$build/src/quorvel" "$@"
