#!/usr/bin/env bash
# Installs what is missing, checks formatting and the layer order of core/, builds everything
# (build type Check, in ./build-check: docs/architecture.md, "Builds") and runs all tests, the
# MariaDB ones against a private server started for this run. A server that does not start
# fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build-check}
"$root/scripts/install-deps.sh" --tests

"$root/scripts/check-format.sh"
"$root/scripts/check-layers.sh"

start=$(date +%s)
VX_BUILD_DIR=$build VX_BUILD_TYPE=${VX_BUILD_TYPE:-Check} "$root/scripts/build.sh"
built=$(date +%s)

. "$root/scripts/test-server.sh"
cd "$build"
# Screenshot programs only render windows for people to look at; they decide nothing.
# Most tests spend their time waiting (for the servers, for timers, for the print formatter):
# one test per core kept six cores a quarter busy. A machine with fewer than six cores runs six
# at a time (on two cores the tests took 938 s instead of 1,435 s). A fresh clone with an empty
# compiler cache, pinned to two cores of a busy machine (load 21-35, median 26): build 1,237 s,
# tests 697 s, the longest program 134 s of its 300 s. Before each test program installed its
# schemas once and the server's data lay in memory, the tests alone took 1,570 s so pinned (load
# 14-44, median 26), and one program ran out of its 300 s.
jobs=$(nproc)
if [ "$jobs" -lt 6 ]; then
    jobs=6
fi
status=0
ctest --output-on-failure --parallel "$jobs" -LE screenshot "$@" || status=$?
tested=$(date +%s)
echo "Bauen: $((built - start)) s, Tests: $((tested - built)) s ($(nproc) Kerne)"
exit $status
