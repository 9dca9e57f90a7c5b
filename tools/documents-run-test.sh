#!/usr/bin/env bash
# tools/documents-run-test.sh [BUILD_FOLDER]: the program with documents on a virtual X
# screen: an example file and a new document in their windows (grabbed to
# BUILD_FOLDER/screenshot/two-documents.ppm), and a second start that hands two files to the
# running copy. See tools/documents-run-check.py.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
for tool in Xvfb xauth xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
mkdir -p "$build/screenshot"
python3 "$root/tools/virtual-screen.py" python3 "$root/tools/documents-run-check.py" "$program" "$build" "$root"
