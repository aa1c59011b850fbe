# Sourced by test.sh and bench.sh (with $root set): starts a private MariaDB server for this run
# in a folder of its own ($run), points the database tests at it and stops it when the script
# ends. A server that does not start ends the run with its error log.
# The folder lies in memory where the computer has a memory file system with room to spare: the
# tests create and drop a database for nearly every case, and on a disk each table's files wait
# for it (on a busy disk such a test program took nearly twice as long). bench.sh keeps the
# server's data on the disk, as an office's server has it (vx_server_on_disk=1).
vx_server_parent=/tmp
if [[ -z ${vx_server_on_disk:-} && -d /dev/shm && -w /dev/shm ]] &&
    (($(df -Pk /dev/shm | awk 'NR == 2 { print $4 }') >= 2 * 1024 * 1024)); then
    vx_server_parent=/dev/shm
fi
run=$(mktemp -d "$vx_server_parent/vx-run.XXXXXX")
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
