#!/usr/bin/env bash
# Installs the program's desktop entry, file types and icons for the current user, so that
# the desktop lists the program and opens GPX, LOC, GPZ and ZIP files with it.
#
#   tools/install-desktop.sh              install (the program must be built: tools/run.sh)
#   tools/install-desktop.sh --uninstall  remove exactly the files an install writes
#
# Files go under $XDG_DATA_HOME (normally ~/.local/share): applications/, mime/packages/ and
# icons/hicolor/. QUORVEL_PROGRAM names the executable the entry starts (default: the
# build's build/src/quorvel).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
program=${QUORVEL_PROGRAM:-$repo/${QUORVEL_BUILD_DIR:-build}/src/quorvel}

entry=$data_home/applications/quorvel.desktop
mime=$data_home/mime/packages/quorvel.xml
icons=()
for folder in "$repo"/resources/icons/*x*/; do
  size=$(basename "$folder")
  icons+=("$data_home/icons/hicolor/$size/apps/quorvel.png")
done

refresh() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data_home/applications" || true
  fi
  if command -v update-mime-database >/dev/null && [ -d "$data_home/mime" ]; then
    update-mime-database "$data_home/mime" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null && [ -d "$data_home/icons/hicolor" ]; then
    gtk-update-icon-cache -q -t -f "$data_home/icons/hicolor" || true
  fi
}

case "${1:-}" in
  --uninstall)
    rm -f "$entry" "$mime" "${icons[@]}"
    refresh
    echo "Removed the desktop entry, file types and icons from $data_home."
    ;;
  "")
    case "$program" in
      /*) ;;
      *) program=$(pwd)/$program ;;
    esac
    if [ ! -x "$program" ]; then
      echo "install-desktop: $program does not exist; build the program first (tools/run.sh)." >&2
      exit 1
    fi
    if [[ $program == *$'\n'* ]]; then
      echo "install-desktop: the program's path holds a line break: $program" >&2
      exit 1
    fi
    mkdir -p "$(dirname "$entry")" "$(dirname "$mime")"
    # The entry's Exec quoting: the path in double quotes, \ " ` $ escaped for the command
    # line and every backslash once more for the entry's string value; % doubled.
    quoted=$(printf '%s' "$program" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')
    while IFS= read -r line; do
      if [[ $line == "Exec=quorvel "* ]]; then
        line="Exec=\"$quoted\" ${line#Exec=quorvel }"
      fi
      printf '%s\n' "$line"
    done < "$repo/resources/quorvel.desktop" > "$entry.tmp"
    mv "$entry.tmp" "$entry"
    cp "$repo/resources/quorvel-mime.xml" "$mime"
    for icon in "${icons[@]}"; do
      size=$(basename "$(dirname "$(dirname "$icon")")")
      mkdir -p "$(dirname "$icon")"
      cp "$repo/resources/icons/$size/quorvel.png" "$icon"
    done
    refresh
    echo "Installed the desktop entry, file types and icons under $data_home."
    ;;
  *)
    echo "usage: tools/install-desktop.sh [--uninstall]" >&2
    exit 2
    ;;
esac
