#!/usr/bin/env bash
# tools/user-run-test.sh [BUILD_FOLDER]: runs the built program as a user would, on a virtual X
# screen with a fresh home: every command of its menu, keys and toolbar that opens no file
# dialog, each clickable status pane double-clicked and each item of its menu, then Ctrl+Q; a
# second start is closed through its window. Fails on an error box, a failed check or an error
# in the message log, or a program that does not end.
# Everything it writes goes to BUILD_FOLDER/user-run/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
for tool in Xvfb xauth xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done

out="$build/user-run"
rm -rf "$out" && mkdir -p "$out/home"
python3 "$root/tools/virtual-screen.py" python3 "$root/tools/user-run-check.py" "$program" "$out" "$root"
