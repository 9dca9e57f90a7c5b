#!/usr/bin/env bash
# tools/screenshot-test.sh [BUILD_FOLDER]: starts the program on a virtual X screen, grabs
# the screen and checks that the main frame shows its menu bar, toolbar and status bar, with
# no other window over it and no error in the message log.
# The grab is written to BUILD_FOLDER/screenshot/main-frame.ppm; nothing goes into the sources.
# Every wait polls under a generous bound, so a busy machine only makes it slower.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/quorvel"
[ -x "$program" ] || { echo "no program at $program (build the target quorvel first)" >&2; exit 2; }
for tool in Xvfb xauth xwd xdotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done

out="$build/screenshot"
# Only what this test writes goes: the folder also keeps the grabs of the documents test.
rm -rf "$out/home" "$out/grab.xwd" "$out/main-frame.ppm" "$out/program.log" "$out/result.txt" && mkdir -p "$out/home"
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share"
export XDG_CACHE_HOME="$out/home/.cache" LC_ALL=C
# The virtual X screen is the platform, whatever the caller's environment says.
export QT_QPA_PLATFORM=xcb
# No browser may open from the program's first start.
export BROWSER=true

# Seconds for the frame to be shown, and then for it to be drawn.
bound=120

python3 "$root/tools/virtual-screen.py" bash -c '
  program=$1 out=$2 check=$3 normal=$4 disabled=$5 bound=$6
  "$program" 2> "$out/program.log" & pid=$!
  end() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit "$1"; }
  # The program ends with this shell, however it ends.
  trap "kill $pid 2>/dev/null" EXIT
  trap "exit 1" TERM INT HUP
  # Windows of the program that are shown and larger than a helper window, with their titles.
  shown() {
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
      [ "${WIDTH:-0}" -gt 8 ] && [ "${HEIGHT:-0}" -gt 8 ] && echo "$w $(xdotool getwindowname "$w")"
    done
  }
  frame=""
  deadline=$((SECONDS + bound))
  while [ -z "$frame" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early" > "$out/result.txt"; end 1; }
    [ $SECONDS -lt $deadline ] || { echo "no main window within $bound s" > "$out/result.txt"; end 1; }
    frame=$(shown | awk "\$2 == \"Quorvel\" && (NF == 2 || \$3 == \"-\") { print \$1; exit }")
    [ -n "$frame" ] || sleep 0.5
  done
  deadline=$((SECONDS + bound))
  while true; do
    xwd -root -silent > "$out/grab.xwd"
    if python3 "$check" check "$out/grab.xwd" "$normal" "$disabled" "$out/main-frame.ppm" > "$out/result.txt" 2>&1; then
      break
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >> "$out/result.txt"; end 1; }
    [ $SECONDS -lt $deadline ] || end 1
    sleep 1
  done
  # What the grab shows must be the frame alone.
  others=$(shown | awk -v f="$frame" "\$1 != f { \$1 = \"\"; print }")
  if [ -n "$others" ]; then
    echo "a window shows over the main frame:$others" >> "$out/result.txt"
    end 1
  fi
  end 0
' _ "$program" "$out" "$root/tools/screenshot-check.py" "$root/resources/toolbar/main-toolbar.png" \
  "$root/resources/toolbar/main-toolbar-disabled.png" "$bound" && status=0 || status=$?
cat "$out/result.txt" 2>/dev/null || true
# A first start on a fresh home must not report an error, on standard error or in its log.
if grep -q "error occurred" "$out/program.log" 2>/dev/null; then
  echo "the program reported an error at start-up:" >&2
  cat "$out/program.log" >&2
  status=1
fi
if ! python3 "$root/tools/screenshot-check.py" log "$out/home/.local/share/Solvantric/Error Logs"; then
  status=1
fi
exit $status
