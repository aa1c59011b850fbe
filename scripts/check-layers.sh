#!/usr/bin/env bash
# Checks that each folder of core/ includes only headers of the folders listed before it, and
# that platform/ includes nothing of core/. Prints every offending include and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
layers=(support sql table app users print)

status=0
# platform/ sits below core/: none of core's folders may appear in its includes.
core_pattern=$(IFS='|'; echo "${layers[*]}")
while IFS= read -r hit; do
    echo "Schichtverletzung: $hit (platform/ darf core/ nicht einbinden)"
    status=1
done < <(grep -nE "#include \"($core_pattern)/" "$root"/platform/*.h "$root"/platform/*.cpp \
    | sed "s|$root/||" || true)

for i in "${!layers[@]}"; do
    layer=${layers[$i]}
    forbidden=("${layers[@]:$i+1}")
    ((${#forbidden[@]})) || continue
    pattern=$(IFS='|'; echo "${forbidden[*]}")
    while IFS= read -r hit; do
        echo "Schichtverletzung: $hit (core/$layer/ darf nur ${layers[*]:0:$i+1} einbinden)"
        status=1
    done < <(grep -nE "#include \"($pattern)/" "$root/core/$layer"/*.h "$root/core/$layer"/*.cpp \
        2>/dev/null | sed "s|$root/||" || true)
done
exit $status
