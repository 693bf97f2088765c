#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, reached through ODBC on 127.0.0.1.
#
#   tests/store/pg-server.sh start DIR   make a cluster in DIR, start it on a free port, write DIR/odbcinst.ini
#                                        and DIR/store.env (the connection strings and passwords tests use)
#   tests/store/pg-server.sh stop DIR    stop it; a server that is not running is no error
#
# The cluster's superuser quelm_admin logs in with a password over TCP (scram-sha-256), as a station's
# login does; the station role itself is made by `quelmtool store init`, with the password store.env gives.
# Run as root, the server runs as the user postgres, in a folder that user owns.
set -euo pipefail

bin=${QUELM_PG_BIN:-/usr/lib/postgresql/15/bin}
driver=${QUELM_PG_ODBC_DRIVER:-/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so}

if [ $# -ne 2 ] || ! [[ "$1" =~ ^(start|stop|pause|resume)$ ]]; then
    echo "usage: $0 start|stop|pause|resume DIR" >&2
    exit 2
fi
dir=$(realpath -m "$2")
# Run as root, the server's own folder (its data, socket, log and password file) is one the user postgres owns
# under /tmp, named in DIR/server-home: DIR may lie where postgres cannot reach (root's home). Otherwise DIR.
home_file=$dir/server-home
home=$dir
if [ -f "$home_file" ]; then
    home=$(cat "$home_file")
fi
data=$home/data

as_server=()
if [ "$(id -u)" -eq 0 ]; then
    as_server=(runuser -u postgres --)
fi

stop() {
    if [ -f "$data/postmaster.pid" ]; then
        "${as_server[@]}" "$bin/pg_ctl" stop -D "$data" -m fast -w -t 60 >/dev/null
    fi
}

run_server() {
    "${as_server[@]}" "$bin/pg_ctl" start -D "$data" -w -t 60 -l "$home/server.log" \
        -o "-p $1 -c listen_addresses=127.0.0.1 -c unix_socket_directories=$home -c fsync=off -c max_connections=100" \
        >/dev/null
}

# stop and pause both stop the server; pause is for a test that brings it back (resume) on the same port, with
# its stores as they were.
if [ "$1" = stop ] || [ "$1" = pause ]; then
    stop
    if [ "$1" = stop ] && [ "$home" != "$dir" ]; then
        rm -rf "$home" "$home_file"
    fi
    exit 0
fi
if [ "$1" = resume ]; then
    run_server "$(cat "$dir/port")"
    exit 0
fi

# A server left by an interrupted run goes first: its port and socket would be in the way.
stop || true
if [ "$home" != "$dir" ]; then
    rm -rf "$home"
fi
rm -rf "$dir"
mkdir -p "$dir"
home=$dir
if [ "$(id -u)" -eq 0 ]; then
    home=$(mktemp -d /tmp/quelm-pg.XXXXXX)
    chown postgres: "$home"
    echo "$home" >"$home_file"
fi
data=$home/data

random_word() { od -An -N12 -tx1 /dev/urandom | tr -d ' \n'; }
admin_password=$(random_word)
# Characters that a connection string must brace, so every test's login goes through the braces rule.
station_password="st;{$(random_word)}="

pwfile=$home/admin.password
printf '%s\n' "$admin_password" >"$pwfile"
chmod 600 "$pwfile"
if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$pwfile"
fi
"${as_server[@]}" "$bin/initdb" -D "$data" -U quelm_admin --pwfile="$pwfile" --auth-local=trust \
    --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"

# A free port: the system picks one for a socket that is closed at once.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "$port" >"$dir/port"
run_server "$port"
"${as_server[@]}" "$bin/createdb" -h "$home" -p "$port" -U quelm_admin quelm

# The driver under both names a connection string may give: 64-bit Windows registers it as
# "PostgreSQL Unicode(x64)". No communication log: Debian's default writes a file per process.
cat >"$dir/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$driver
Debug=0
CommLog=0

[PostgreSQL Unicode(x64)]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$driver
Debug=0
CommLog=0
INI
: >"$dir/odbc.ini"

# Shell assignments, also read by the test programs: one NAME='value' a line, no quote inside a value.
cat >"$dir/store.env" <<ENV
QUELM_TEST_STORE_SERVER='Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port'
QUELM_TEST_STORE_PORT='$port'
QUELM_TEST_STORE_SOCKET_DIR='$home'
QUELM_TEST_STORE_ADMIN='quelm_admin'
QUELM_TEST_STORE_ADMIN_PASSWORD='$admin_password'
QUELM_TEST_STORE_STATION_PASSWORD='$station_password'
ENV
chmod 644 "$dir/store.env" "$dir/odbcinst.ini" "$dir/odbc.ini"
