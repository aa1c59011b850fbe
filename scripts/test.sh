#!/usr/bin/env bash
# Installs what is missing, checks formatting and the layer order of core/, builds everything
# and runs all tests, the MariaDB ones against a private server started for this run. A server
# that does not start fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --tests

"$root/scripts/check-format.sh"
"$root/scripts/check-layers.sh"

start=$(date +%s)
VX_BUILD_DIR=$build "$root/scripts/build.sh"
built=$(date +%s)

dbdir=$(mktemp -d /tmp/vx-mariadb.XXXXXX)
cleanup() { "$root/scripts/mariadb-test-server.sh" stop "$dbdir"; rm -rf "$dbdir"; }
trap cleanup EXIT
if ! "$root/scripts/mariadb-test-server.sh" start "$dbdir"; then
    echo "MariaDB konnte nicht gestartet werden; ohne MariaDB-Server laufen die Tests nicht." >&2
    cat "$dbdir/error.log" >&2 || true
    exit 1
fi
export VX_TEST_MYSQL_SOCKET="$dbdir/mysqld.sock"
export VX_TEST_MYSQL_USER=vxtest VX_TEST_MYSQL_PASSWORD=vxtest
cd "$build"
# Screenshot programs only render windows for people to look at; they decide nothing.
status=0
ctest --output-on-failure --parallel "$(nproc)" -LE screenshot "$@" || status=$?
tested=$(date +%s)
echo "Bauen: $((built - start)) s, Tests: $((tested - built)) s ($(nproc) Kerne)"
exit $status
