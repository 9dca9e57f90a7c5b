#!/usr/bin/env bash
# tools/startup-boxes-run-test.sh [BUILD_FOLDER]: the boxes a start shows while the command line's
# file opens, before the run loop, drawn and answered on a virtual X screen, with and without a
# window manager (see tools/startup-boxes-run-check.py); grabs go to
# BUILD_FOLDER/screenshot/startup-*.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
for tool in Xvfb xauth xdotool xwd xprop openbox python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
python3 "$root/tools/virtual-screen.py" python3 "$root/tools/startup-boxes-run-check.py" "$program" "$build" "$root"
