#!/usr/bin/env bash
# Checks every C++ file of the tree against the checked-in .clang-format with the pinned
# clang-format version. Prints the files that differ and fails; with --fix rewrites them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
formatter=clang-format-14
command -v "$formatter" >/dev/null || { echo "$formatter fehlt (scripts/install-deps.sh)" >&2; exit 2; }
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
if [[ "${1:-}" == "--fix" ]]; then
    "$formatter" -i "${files[@]}"
    exit 0
fi
# One run over all files; each deviation is reported as "<file>:<line>:<col>: error: ...".
if out=$("$formatter" --dry-run -Werror "${files[@]}" 2>&1); then
    exit 0
fi
grep -oE '^[^:]+\.(cpp|h):[0-9]+' <<<"$out" | sort -u -t: -k1,1 |
    sed 's/^\(.*\):\([0-9]*\)$/nicht formatiert: \1 (ab Zeile \2; scripts\/check-format.sh --fix)/'
exit 1
