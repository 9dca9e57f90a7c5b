#!/usr/bin/env bash
# tools/desktop-run-test.sh [BUILD_FOLDER]: the running program under a window manager
# (openbox) on a virtual X screen with a fresh home (see tools/desktop-run-check.py); grabs go
# to BUILD_FOLDER/screenshot/desktop-*.ppm.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
[ -x "$build/tests/filedrag" ] || { echo "no drag source at $build/tests/filedrag (build the target filedrag)" >&2; exit 2; }
for tool in Xvfb xauth xdotool xwd xprop openbox python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
python3 "$root/tools/virtual-screen.py" python3 "$root/tools/desktop-run-check.py" "$program" "$build" "$root"
