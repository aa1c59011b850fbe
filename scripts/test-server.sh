# Sourced by test.sh and bench.sh (with $root set): starts a private MariaDB server for this run
# in a folder of its own ($run), points the database tests at it and stops it when the script
# ends. A server that does not start ends the run with its error log.
run=$(mktemp -d /tmp/vx-run.XXXXXX)
vx_stop_test_server() {
    "$root/scripts/mariadb-test-server.sh" stop "$run/db"
    rm -rf "$run"
}
trap vx_stop_test_server EXIT
if ! "$root/scripts/mariadb-test-server.sh" start "$run/db"; then
    echo "MariaDB konnte nicht gestartet werden; ohne MariaDB-Server laufen die Tests nicht." >&2
    cat "$run/db/error.log" >&2 || true
    exit 1
fi
export VX_TEST_MYSQL_SOCKET="$run/db/mysqld.sock"
export VX_TEST_MYSQL_USER=vxtest VX_TEST_MYSQL_PASSWORD=vxtest
