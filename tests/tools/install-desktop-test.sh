#!/usr/bin/env bash
# The desktop entry is valid; an install for the user writes the entry (starting the given
# program, whatever its path holds), the file types and every icon size, and registers the
# types; the uninstall removes exactly those files and leaves the user's own alone.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
script=$repo/tools/install-desktop.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install-desktop-test: $*"; exit 1; }

desktop-file-validate "$repo/resources/quorvel.desktop" || fail "the desktop entry is not valid"

data=$scratch/data
mkdir -p "$data/applications"
echo "[Desktop Entry]" >"$data/applications/other.desktop"

if QUORVEL_PROGRAM=$scratch/missing XDG_DATA_HOME=$data "$script" 2>"$scratch/err"; then
  fail "an install without a built program succeeded"
fi
grep -q "build the program first" "$scratch/err" || fail "no hint to build first: $(cat "$scratch/err")"
[ ! -e "$data/applications/quorvel.desktop" ] || fail "a failed install wrote the entry"

program="$scratch/my \$programs/quorvel"
mkdir -p "$(dirname "$program")"
printf '#!/bin/sh\nexit 0\n' >"$program"
chmod +x "$program"
QUORVEL_PROGRAM=$program XDG_DATA_HOME=$data "$script" >/dev/null

entry=$data/applications/quorvel.desktop
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the installed entry is not valid"
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$scratch/my \\\\\$programs/quorvel\" %F" ] || fail "wrong Exec line: $exec_line"
grep -q '^MimeType=.*application/x-quorvel-gpz;' "$entry" || fail "the entry does not list the GPZ type"
[ -f "$data/mime/packages/quorvel.xml" ] || fail "no MIME package"
[ -f "$data/mime/application/x-quorvel-loc+xml.xml" ] || fail "the LOC type was not registered"
[ -f "$data/mime/application/x-quorvel-gpz.xml" ] || fail "the GPZ type was not registered"
for folder in "$repo"/resources/icons/*x*/; do
  size=$(basename "$folder")
  cmp -s "$folder/quorvel.png" "$data/icons/hicolor/$size/apps/quorvel.png" || fail "icon $size missing"
done

XDG_DATA_HOME=$data "$script" --uninstall >/dev/null
left=$(find "$data" -name 'quorvel*' -o -name '*x-quorvel*')
[ -z "$left" ] || fail "the uninstall left: $left"
[ -f "$data/applications/other.desktop" ] || fail "the uninstall removed a file it did not write"
echo "install-desktop-test: ok"
