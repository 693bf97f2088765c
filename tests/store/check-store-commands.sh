#!/usr/bin/env bash
# Runs `quelmtool store` against the tests' server (pg-server.sh, $QUELM_TEST_STORE_DIR) in a database of
# its own: init, leases, status and the failures an operator meets, with the exit codes, the output and
# what the error messages must never show. The arguments are the command that runs quelmtool (natively,
# or wine-run.sh with its prefix and quelmtool.exe).
set -u
source "$QUELM_TEST_STORE_DIR/store.env"
failures=0
total=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

database=t_quelmtool_$(printf '%s' "$*" | md5sum | cut -c1-8)
psql=(/usr/lib/postgresql/15/bin/psql -X -q -v ON_ERROR_STOP=1 -h "$QUELM_TEST_STORE_SOCKET_DIR"
      -p "$QUELM_TEST_STORE_PORT" -U "$QUELM_TEST_STORE_ADMIN" -d postgres)
"${psql[@]}" -c "DROP DATABASE IF EXISTS $database WITH (FORCE)" -c "CREATE DATABASE $database" || exit 1
admin="$QUELM_TEST_STORE_SERVER;Database=$database;Uid=$QUELM_TEST_STORE_ADMIN"
station="$QUELM_TEST_STORE_SERVER;Database=$database;Uid=quelm_station"
# The station password holds ; { } =, so it reaches the driver only through the braces rule.
braced_station_password="{${QUELM_TEST_STORE_STATION_PASSWORD//\}/\}\}}}"

# run NAME EXPECTED_EXIT [VAR=VALUE...] -- ARGS... : quelmtool with the variables set in its environment.
run() {
    local name=$1 expectedExit=$2
    shift 2
    local settings=()
    while [ "$1" != -- ]; do settings+=("$1"); shift; done
    shift
    total=$((total + 1))
    env "${settings[@]}" "${quelmtool[@]}" "$@" >"$work/$name.out" 2>"$work/$name.err"
    local exitCode=$?
    # Wine's console programs end lines with the bytes they were given; strip any CR all the same.
    sed -i 's/\r$//' "$work/$name.out" "$work/$name.err"
    if [ "$exitCode" != "$expectedExit" ]; then
        echo "FAIL $name: exit code $exitCode, expected $expectedExit"; cat "$work/$name.out" "$work/$name.err"
        failures=$((failures + 1))
        return 1
    fi
    return 0
}
# expect NAME FILE PATTERN : the file of the last run (out or err) matches the grep pattern
expect() {
    if ! grep -qE -- "$3" "$work/$1.$2"; then
        echo "FAIL $1: $2 lacks /$3/"; cat "$work/$1.out" "$work/$1.err"; failures=$((failures + 1)); return 1
    fi
}
# lacks NAME TEXT : neither output of the last run holds TEXT
lacks() {
    if grep -qF -- "$2" "$work/$1.out" "$work/$1.err"; then
        echo "FAIL $1: the output shows \"$2\""; failures=$((failures + 1)); return 1
    fi
}
# same NAME EXPECTED : standard output is exactly EXPECTED
same() {
    if [ "$(cat "$work/$1.out")" != "$2" ]; then
        echo "FAIL $1: output differs"; diff <(echo "$2") "$work/$1.out"; failures=$((failures + 1)); return 1
    fi
}
ok() { echo "ok   $1"; }

quelmtool=("$@")
admin_env=(QUELM_STORE_PASSWORD="$QUELM_TEST_STORE_ADMIN_PASSWORD")
station_env=(QUELM_STORE_PASSWORD="$QUELM_TEST_STORE_STATION_PASSWORD")

run init 0 "${admin_env[@]}" QUELM_STATION_PASSWORD="$QUELM_TEST_STORE_STATION_PASSWORD" -- \
    store init "$admin" --start 65500 &&
    expect init out '^store [0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' &&
    expect init out '^next serial 65500$' && expect init out '^turns 0$' &&
    lacks init "$QUELM_TEST_STORE_STATION_PASSWORD" && ok init
store_id=$(sed -n 's/^store //p' "$work/init.out")

run lease-across-the-end 0 "${station_env[@]}" -- store lease "$station" line-1 20 &&
    same lease-across-the-end "lease line-1 65500 6 20" && ok lease-across-the-end

# The password in the connection string itself, and a station name in Chinese.
run lease-password-given 0 -- store lease "$station;Pwd=$braced_station_password" 线-2 1 &&
    same lease-password-given "lease 线-2 8 8 1" && ok lease-password-given

run init-again 0 "${admin_env[@]}" -- store init "$admin" --start 100 &&
    same init-again "$(printf 'store %s\nnext serial 10\nturns 1' "$store_id")" &&
    expect init-again err 'there already; --start 100 leaves its space' && ok init-again

run status 0 "${admin_env[@]}" -- store status "$admin" &&
    expect status out "^store $store_id\$" && expect status out '^next serial 10$' && expect status out '^turns 1$' &&
    expect status out '^leased per day [0-9]+\.[0-9]$' && expect status out '^turn lasts [0-9]+\.[0-9] days$' &&
    expect status out '^station "line-1" leases 1 serials 20 written 0 records 0$' &&
    expect status out '^station "线-2" leases 1 serials 1 written 0 records 0$' && ok status

run count-zero 1 "${station_env[@]}" -- store lease "$station" line-1 0 &&
    expect count-zero err "Port=$QUELM_TEST_STORE_PORT;Database=$database" &&
    expect count-zero err '1 to 32766 serials, not 0' && ok count-zero
run count-too-large 1 "${station_env[@]}" -- store lease "$station" line-1 32767 &&
    expect count-too-large err '1 to 32766 serials, not 32767' && ok count-too-large

# Failures name the server and the reason and never show the password, given in the string or from the
# environment.
run wrong-password 1 QUELM_STORE_PASSWORD='wrong;{pass}' -- store lease "$station" line-1 1 &&
    expect wrong-password err "Server=127.0.0.1;Port=$QUELM_TEST_STORE_PORT;Database=$database;Uid=quelm_station" &&
    expect wrong-password err 'password authentication failed' && lacks wrong-password 'wrong;{pass}' &&
    ok wrong-password
run password-masked 1 -- store lease "$station;Pwd={not-it}" line-1 1 &&
    expect password-masked err 'Pwd=\*\*\*' && lacks password-masked 'not-it' && ok password-masked
run unknown-driver 1 "${station_env[@]}" -- store lease \
    "Driver={PostgreSQL Nowhere};Server=127.0.0.1;Port=$QUELM_TEST_STORE_PORT;Database=$database;Uid=quelm_station" \
    line-1 1 &&
    expect unknown-driver err 'PostgreSQL Nowhere' && lacks unknown-driver "$QUELM_TEST_STORE_STATION_PASSWORD" &&
    ok unknown-driver
run usage 2 -- store lease "$station" line-1 &&
    expect usage err 'quelmtool store lease CONNECTION STATION COUNT' && ok usage

# What the failed and refused runs took: nothing.
total=$((total + 1))
taken=$("${psql[@]}" -d "$database" -At -c "SELECT count(*), sum(count) FROM quelm.leases")
if [ "$taken" = "2|21" ]; then ok leases-taken; else echo "FAIL leases-taken: $taken"; failures=$((failures + 1)); fi

"${psql[@]}" -c "DROP DATABASE $database WITH (FORCE)"
echo "$((total - failures)) passed, $failures failed"
[ "$failures" = 0 ]
