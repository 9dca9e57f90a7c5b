#!/usr/bin/env bash
# tools/lists-run-test.sh [BUILD_FOLDER]: the lists of the running program on a virtual X
# screen with a fresh home (see tools/lists-run-check.py); grabs of each list go to
# BUILD_FOLDER/screenshot/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
for tool in Xvfb xauth xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
python3 "$root/tools/virtual-screen.py" python3 "$root/tools/lists-run-check.py" "$program" "$build" "$root"
