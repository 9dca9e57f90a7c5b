#!/usr/bin/env bash
# The format check passes a file in the house style and fails one that is not, and leaves a
# script-written table alone.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/check-format.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf 'namespace {\nint Twice(int n)\n{\n    return 2 * n;\n}\n} // namespace\n' >"$scratch/good.cpp"
printf 'namespace\n{\nint  Twice( int n ) { return 2*n; }\n}\n' >"$scratch/bad.cpp"
{ echo '// Written by tools/make-table.py; do not edit.'; cat "$scratch/bad.cpp"; } >"$scratch/table.cpp"

fail() { echo "check-format-test: $*"; exit 1; }
"$script" "$scratch/good.cpp" >/dev/null || fail "a formatted file was refused"
if out=$("$script" "$scratch/bad.cpp"); then fail "an unformatted file passed"; fi
grep -q "not formatted: $scratch/bad.cpp" <<<"$out" || fail "the unformatted file was not named: $out"
"$script" "$scratch/table.cpp" >/dev/null || fail "a generated table was checked"
echo "check-format-test: ok"
