#!/usr/bin/env bash
# The serial store's benchmark: leases per second from 32 stations at once natively, one lease's round
# trip from a Windows program under Wine, and production records inserted per second from 32 stations at once
# (pgbench, bench/store/records.pgbench), against a PostgreSQL server of its own (tests/store/pg-server.sh),
# stopped at the end whatever happens.
#
#   bench/store/store_bench.sh [SECONDS]    (default 10 s per native run, 5 s under Wine)
#
# Builds what it runs with the presets native-release and win64 (store_lease_bench, quelmtool).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-10}
cd "$root"

cmake --preset native-release >/dev/null
cmake --build --preset native-release --target quelmtool store_lease_bench >/dev/null
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target store_lease_bench >/dev/null

dir=$root/build/native-release/store-bench-server
trap 'tests/store/pg-server.sh stop "$dir"' EXIT
tests/store/pg-server.sh start "$dir"
source "$dir/store.env"
export ODBCSYSINI=$dir ODBCINI=$dir/odbc.ini
psql=(/usr/lib/postgresql/15/bin/psql -X -q -h "$QUELM_TEST_STORE_SOCKET_DIR" -p "$QUELM_TEST_STORE_PORT"
      -U "$QUELM_TEST_STORE_ADMIN" -d postgres)
braced() { printf '{%s}' "${1//\}/\}\}}"; }

# A store per run, each made by quelmtool store init.
store() {
    "${psql[@]}" -c "CREATE DATABASE $1"
    QUELM_STORE_PASSWORD=$QUELM_TEST_STORE_ADMIN_PASSWORD QUELM_STATION_PASSWORD=$QUELM_TEST_STORE_STATION_PASSWORD \
        build/native-release/quelmtool store init "$QUELM_TEST_STORE_SERVER;Database=$1;Uid=$QUELM_TEST_STORE_ADMIN" \
        >/dev/null
    station="$QUELM_TEST_STORE_SERVER;Database=$1;Uid=quelm_station;Pwd=$(braced "$QUELM_TEST_STORE_STATION_PASSWORD")"
}

echo "== native, 32 stations at once"
store bench_native_32
build/native-release/bench/store_lease_bench "$station" 32 "$seconds"
echo "== native, 1 station"
store bench_native_1
build/native-release/bench/store_lease_bench "$station" 1 "$seconds"
echo "== Wine (store_lease_bench.exe), 1 station"
store bench_wine_1
tools/wine-run.sh build/win64/wineprefix build/win64/bench/store_lease_bench.exe "$station" 1 "$(((seconds + 1) / 2))"
echo "== records, 32 stations at once (pgbench, one record a transaction)"
store bench_records_32
store_id=$("${psql[@]}" -d bench_records_32 -At -c "SELECT id FROM quelm.space")
PGPASSWORD=$QUELM_TEST_STORE_STATION_PASSWORD /usr/lib/postgresql/15/bin/pgbench -n -h 127.0.0.1 \
    -p "$QUELM_TEST_STORE_PORT" -U quelm_station -c 32 -j 2 -T "$seconds" -D store_id="'$store_id'" \
    -f bench/store/records.pgbench bench_records_32 | grep -E '^(number of transactions|latency|tps)'
