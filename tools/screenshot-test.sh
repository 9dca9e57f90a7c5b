#!/usr/bin/env bash
# tools/screenshot-test.sh [BUILD_FOLDER]: starts the program on a virtual X screen, grabs
# the screen and checks that the main frame shows its menu bar, toolbar and status bar.
# The grab is written to BUILD_FOLDER/screenshot/main-frame.ppm; nothing goes into the sources.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
for tool in xvfb-run xwd python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done

out="$build/screenshot"
rm -rf "$out" && mkdir -p "$out/home"
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share"
export XDG_CACHE_HOME="$out/home/.cache" LC_ALL=C
# No browser may open from the program's first start.
export BROWSER=true

timeout 90 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" 2> "$2/program.log" & pid=$!
  for i in $(seq 1 15); do
    sleep 1
    xwd -root -silent > "$2/grab.xwd"
    if python3 "$3" check "$2/grab.xwd" "$4" "$5" "$2/main-frame.ppm" > "$2/result.txt" 2>&1; then
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; exit 1; }
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 1
' _ "$program" "$out" "$root/tools/screenshot-check.py" "$root/resources/toolbar/main-toolbar.png" \
  "$root/resources/toolbar/main-toolbar-disabled.png" && status=0 || status=$?
cat "$out/result.txt" 2>/dev/null || true
# A first start on a fresh home must not report an error.
if grep -q "error occurred" "$out/program.log" 2>/dev/null; then
  echo "the program reported an error at start-up:" >&2
  cat "$out/program.log" >&2
  status=1
fi
exit $status
