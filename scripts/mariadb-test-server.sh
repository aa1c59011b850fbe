#!/usr/bin/env bash
# start DIR: a private MariaDB server with its data and socket in DIR (no TCP port), a test
#            user and database; prints nothing on success. A server stopped before starts
#            again on the data it had.
# stop DIR:  shuts that server down.
set -euo pipefail
cmd=$1 dir=$2
case "$cmd" in
start)
    # Its temporary tables in a folder of its own: servers of several runs on one computer
    # would otherwise share /tmp, where one run's clean-up can take another's files away.
    mkdir -p "$dir/data" "$dir/tmp"
    # As Debian's package sets up its server: no test database and no anonymous accounts, which
    # would shadow an account for every host ('user'@'%') on connections from this computer.
    [[ -d "$dir/data/mysql" ]] || mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
        --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1
    mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/mysqld.sock" \
        --pid-file="$dir/mysqld.pid" --tmpdir="$dir/tmp" --skip-networking --user="$(id -un)" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
        --log-error="$dir/error.log" >"$dir/server.out" 2>&1 &
    for _ in $(seq 1 100); do
        [[ -S "$dir/mysqld.sock" ]] && mariadb --no-defaults -S "$dir/mysqld.sock" -e 'SELECT 1' \
            >/dev/null 2>&1 && break
        sleep 0.2
    done
    mariadb --no-defaults -S "$dir/mysqld.sock" <<'SQL'
CREATE USER IF NOT EXISTS 'vxtest'@'localhost' IDENTIFIED BY 'vxtest';
GRANT ALL PRIVILEGES ON *.* TO 'vxtest'@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
    ;;
stop)
    if [[ -f "$dir/mysqld.pid" ]]; then
        kill "$(cat "$dir/mysqld.pid")" 2>/dev/null || true
        for _ in $(seq 1 100); do
            [[ -e "$dir/mysqld.pid" ]] || break
            sleep 0.1
        done
    fi
    ;;
esac
