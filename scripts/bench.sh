#!/usr/bin/env bash
# Builds the benchmarks in release mode into ./build-bench (or $VX_BENCH_DIR) and runs them all,
# or the ones named (bench_table_load ...), on SQLite and on MariaDB through a private server
# started for this run. Each benchmark states its goals as lines
#   goal <benchmark>/<name>: <measured> <unit> (limit <limit>) ok|MISSED
# and the run ends with the count. A missed goal is news, not a failure: the script fails only
# when a benchmark does not build, does not run to its end, or the server does not start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BENCH_DIR:-$root/build-bench}
"$root/scripts/install-deps.sh" --tests

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target benchmarks

if (($#)); then
    benches=("$@")
else
    benches=()
    for src in "$root"/bench/bench_*.cpp; do
        benches+=("$(basename "$src" .cpp)")
    done
fi

vx_server_on_disk=1
. "$root/scripts/test-server.sh"
log=$run/bench.log
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

failed=()
for bench in "${benches[@]}"; do
    echo "== $bench"
    status=0
    "$build/bench/$bench" 2>&1 | tee -a "$log" || status=$?
    if ((status)); then
        echo "$bench ist mit Status $status abgebrochen." >&2
        failed+=("$bench")
    fi
done

ok=$(grep -c '^goal .* ok$' "$log" || true)
missed=$(grep -c '^goal .* MISSED$' "$log" || true)
echo
grep '^goal .* MISSED$' "$log" || true
echo "goals: $ok ok, $missed missed"
if ((${#failed[@]})); then
    echo "Abgebrochen: ${failed[*]}" >&2
    exit 1
fi
