#!/usr/bin/env bash
# Checks that each folder of core/ includes only headers of the folders listed before it, that
# platform/ includes nothing of core/, and that each domain module (its own folder, not its
# forms/) includes neither a later module nor the user interface (ui/, forms). Prints every
# offending include and fails.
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
# Domain modules in their order: a module may use the ones before it.
modules=(persons assets contracts evaluations queries integration)
for i in "${!modules[@]}"; do
    module=${modules[$i]}
    [[ -d "$root/$module" ]] || continue
    forbidden=("${modules[@]:$i+1}" ui)
    pattern=$(IFS='|'; echo "${forbidden[*]}")
    while IFS= read -r hit; do
        echo "Schichtverletzung: $hit ($module/ darf nur ${modules[*]:0:$i+1} und core/ einbinden)"
        status=1
    done < <(grep -nE "#include \"(($pattern)/|[a-z]+/forms/)" "$root/$module"/*.h \
        "$root/$module"/*.cpp 2>/dev/null | sed "s|$root/||" || true)
done
exit $status
