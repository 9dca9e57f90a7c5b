#!/usr/bin/env bash
# tools/site-run-test.sh [BUILD_FOLDER]: the geocaching site's log form used in the geocache
# pane of the running program on a virtual X screen with a fresh home (see
# tools/site-run-check.py); grabs go to BUILD_FOLDER/screenshot/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
for tool in Xvfb xauth xdotool xwd python3 openssl certutil; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
python3 "$root/tools/virtual-screen.py" python3 "$root/tools/site-run-check.py" "$program" "$build" "$root"
