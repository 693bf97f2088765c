#!/usr/bin/env bash
# A program's first run in a Wine prefix made a moment before, again and again: each round makes a new prefix
# with tools/wine-run.sh (as every test's first Wine program does), runs PROGRAM in it at once on a display of
# its own, and checks that Wine loaded it: the program's own exit status, and none of the messages Wine gives
# for a program it could not start.
#
#   tools/wine-first-run-stress.sh ROUNDS EXPECTED_STATUS PROGRAM [ARGS...]
#   e.g. tools/wine-first-run-stress.sh 20 2 build/win64-release/quelmtool.exe   (no arguments: usage, exit 2)
#
# Prefixes are made under a temporary folder and removed after their round; a failing round's output is kept.
# The exit status is the number of failed rounds (0: all loaded).
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 ROUNDS EXPECTED_STATUS PROGRAM [ARGS...]" >&2
    exit 2
fi
rounds=$1 expected=$2
shift 2
here=$(dirname "$(realpath "$0")")
wineserver=$(dirname "${QUELM_WINE:-/usr/lib/wine/wine64}")/wineserver
work=$(mktemp -d -t quelm-first-run-XXXXXX)

mkfifo "$work/display"
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
read -r display_number <"$work/display"
export DISPLAY=:$display_number LC_ALL=C.UTF-8

failed=0
for round in $(seq 1 "$rounds"); do
    prefix=$work/prefix-$round
    started=$SECONDS
    output=$("$here/wine-run.sh" "$prefix" "$@" 2>&1)
    status=$?
    if [ "$status" -ne "$expected" ] || grep -q "could not be started\|ShellExecuteEx\|wine: failed to start\|wine client error\|wine: could not" <<<"$output"; then
        failed=$((failed + 1))
        kept=$work/../quelm-first-run-failure-$round.txt
        printf '%s\n' "exit $status" "$output" >"$kept"
        echo "round $round: FAILED, exit $status ($((SECONDS - started)) s); output kept in $(realpath "$kept")"
    else
        echo "round $round: loaded, exit $status ($((SECONDS - started)) s)"
    fi
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null
    WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null
    rm -rf "$prefix" "$prefix.lock"
done
echo "$((rounds - failed)) of $rounds rounds loaded the program"
exit "$failed"
