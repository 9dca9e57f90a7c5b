#!/usr/bin/env bash
# tools/dialogs-screenshot-test.sh [BUILD_FOLDER]: the Preferences sheet (every page), the
# Add Coordinate Format dialog and, under a window manager, the Print Map bar opened in the
# running program on a virtual X screen, their pictures checked and kept under
# BUILD_FOLDER/screenshot/. See tools/dialogs-screenshot-check.py.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
for tool in Xvfb xauth xdotool xwininfo openbox python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
mkdir -p "$build/screenshot"
python3 "$root/tools/virtual-screen.py" python3 "$root/tools/dialogs-screenshot-check.py" "$program" "$build" "$root"
