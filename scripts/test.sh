#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests, the MariaDB ones against a
# private server started for this run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --tests
VX_BUILD_DIR=$build "$root/scripts/build.sh"

dbdir=$(mktemp -d /tmp/vx-mariadb.XXXXXX)
cleanup() { "$root/scripts/mariadb-test-server.sh" stop "$dbdir"; rm -rf "$dbdir"; }
trap cleanup EXIT
if "$root/scripts/mariadb-test-server.sh" start "$dbdir"; then
    export VX_TEST_MYSQL_SOCKET="$dbdir/mysqld.sock"
    export VX_TEST_MYSQL_USER=vxtest VX_TEST_MYSQL_PASSWORD=vxtest
else
    echo "MariaDB konnte nicht gestartet werden; die MariaDB-Tests werden übersprungen." >&2
    cat "$dbdir/error.log" >&2 || true
fi
cd "$build"
# Screenshot programs only render windows for people to look at; they decide nothing.
ctest --output-on-failure --parallel "$(nproc)" -LE screenshot "$@"
