#!/usr/bin/env bash
# Fails when a C++ file of src/, tests/ or bench/ differs from the house style of .clang-format.
# Tables written by a script (their first line names it) keep the script's layout.
# With --fix, formats those files in place instead. With paths, checks only those files.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi

formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
  echo "check-format: $formatter is not installed (tools/install-deps.sh installs it)" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  candidates=("$@")
else
  mapfile -t candidates < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
fi

# One pass over the first lines: a test of each file in its own processes took most of the
# check's time on a busy machine.
files=()
[ ${#candidates[@]} -gt 0 ] && mapfile -t files < <(printf '%s\0' "${candidates[@]}" |
  xargs -0 awk 'FNR == 1 { if ($0 !~ /^\/\/ (Generated|Written) by tools\//) print FILENAME; nextfile }')
[ ${#files[@]} -gt 0 ] || exit 0

if [ $fix -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$formatter" -i --style="file:$PWD/.clang-format"
  exit 0
fi

# clang-format names each file that differs in its warnings; collect the names.
differing=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$(nproc)" "$formatter" --style="file:$PWD/.clang-format" --dry-run 2>&1 >/dev/null |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u || true)
if [ -n "$differing" ]; then
  echo "$differing" | sed 's/^/not formatted: /'
  echo "Run tools/check-format.sh --fix to format them."
  exit 1
fi
