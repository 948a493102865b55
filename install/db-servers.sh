#!/usr/bin/env bash
# Starts (or stops) the PostgreSQL, MariaDB and Firebird servers the database tests
# run against: loopback only, data in a temporary folder. "start DIR" writes DIR/env
# with the variables the tests read; "stop DIR" stops what start left there.
set -euo pipefail

cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop STATE_DIR" >&2; exit 2; }

PG_PORT=55432
MY_PORT=33306
FB_PORT=3050

wait_for() { # seconds, command...
    local n=$1; shift
    for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 1; done
    return 1
}

start_postgres() {
    local d=$state/pg bin
    bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
    mkdir -p "$d" && chown postgres "$d"
    su postgres -c "$bin/initdb -D $d/data -A trust -U postgres -E UTF8" >/dev/null
    su postgres -c "$bin/pg_ctl -D $d/data -o '-p $PG_PORT -k $d -c listen_addresses=127.0.0.1' -l $d/log -w start" >/dev/null
    psql -h 127.0.0.1 -p $PG_PORT -U postgres -qc 'create database zultest' >/dev/null
}

start_mariadb() {
    local d=$state/my
    mkdir -p "$d/data" && chown -R mysql "$d"
    mariadb-install-db --user=mysql --datadir="$d/data" --auth-root-authentication-method=normal >/dev/null
    (mariadbd --user=mysql --datadir="$d/data" --port=$MY_PORT --bind-address=127.0.0.1 \
        --socket="$d/sock" --pid-file="$d/pid" --log-error="$d/log" >/dev/null 2>&1 &)
    wait_for 60 mariadb -h127.0.0.1 -P$MY_PORT -uroot -e 'select 1'
    mariadb -h127.0.0.1 -P$MY_PORT -uroot -e "DROP USER IF EXISTS ''@'localhost';
        DROP USER IF EXISTS ''@'$(hostname)';
        CREATE USER 'zul'@'localhost' IDENTIFIED BY 'zul'; CREATE USER 'zul'@'127.0.0.1' IDENTIFIED BY 'zul';
        GRANT ALL ON *.* TO 'zul'@'localhost'; GRANT ALL ON *.* TO 'zul'@'127.0.0.1';
        CREATE DATABASE zultest CHARACTER SET utf8mb4; FLUSH PRIVILEGES;"
}

start_firebird() {
    local d=$state/fb
    # shellcheck disable=SC1091
    . /etc/firebird/3.0/SYSDBA.password
    mkdir -p "$d" && chown firebird "$d"
    if ! pgrep -x firebird >/dev/null; then
        su firebird -s /bin/sh -c "/usr/sbin/fbguard -daemon -forever -pidfile $d/fbguard.pid"
    fi
    wait_for 30 bash -c "echo 'quit;' | isql-fb -q -user SYSDBA -password '$ISC_PASSWORD' 127.0.0.1:employee 2>&1 | grep -qv 'connection refused'"
    echo "CREATE DATABASE '127.0.0.1/$FB_PORT:$d/test.fdb' USER 'SYSDBA' PASSWORD '$ISC_PASSWORD' DEFAULT CHARACTER SET UTF8;" \
        | isql-fb -q >/dev/null
    FB_PASSWORD=$ISC_PASSWORD
}

case "$cmd" in
start)
    mkdir -p "$state" && chmod 755 "$state"   # the servers' own users must reach their folders
    start_postgres
    start_mariadb
    start_firebird
    cat > "$state/env" <<ENV
export ZUL_TEST_PG_HOST=127.0.0.1 ZUL_TEST_PG_PORT=$PG_PORT ZUL_TEST_PG_USER=postgres ZUL_TEST_PG_PASSWORD= ZUL_TEST_PG_DATABASE=zultest
export ZUL_TEST_MYSQL_HOST=127.0.0.1 ZUL_TEST_MYSQL_PORT=$MY_PORT ZUL_TEST_MYSQL_USER=zul ZUL_TEST_MYSQL_PASSWORD=zul ZUL_TEST_MYSQL_DATABASE=zultest
export ZUL_TEST_FB_HOST=127.0.0.1 ZUL_TEST_FB_PORT=$FB_PORT ZUL_TEST_FB_USER=SYSDBA ZUL_TEST_FB_PASSWORD=$FB_PASSWORD ZUL_TEST_FB_DATABASE=$state/fb/test.fdb
ENV
    ;;
stop)
    bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
    [ -d "$state/pg/data" ] && su postgres -c "$bin/pg_ctl -D $state/pg/data -m fast stop" >/dev/null 2>&1 || true
    [ -f "$state/my/pid" ] && kill "$(cat "$state/my/pid")" 2>/dev/null || true
    if [ -f "$state/fb/fbguard.pid" ]; then
        kill "$(cat "$state/fb/fbguard.pid")" 2>/dev/null || true
        pkill -x firebird 2>/dev/null || true
    fi
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
