# Shared by the check-*.sh scripts, sourced after they set `fixtures` (the folder beside this file
# that holds the inputs and the expected outputs). The fixtures' inputs are copied into a fresh
# working folder, which becomes the current one and is removed at exit.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
expected="$here/$fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$expected"/*.xml "$work"/ 2>/dev/null
cp "$expected"/*.txt "$work"/ 2>/dev/null
cd "$work" || exit 1
failures=0
total=0

# check NAME EXPECTED_EXIT ARGS... : the output must equal NAME.out (or $EXPECTED.out when set)
check() {
    local name=$1 expectedExit=$2 expectedOutput=${EXPECTED:-$1}
    shift 2
    total=$((total + 1))
    "$@" >"$name.actual" 2>"$name.stderr"
    local exitCode=$?
    if [ "$exitCode" != "$expectedExit" ]; then
        echo "FAIL $name: exit code $exitCode, expected $expectedExit"; cat "$name.stderr"; failures=$((failures + 1))
    elif ! diff -u "$expected/$expectedOutput.out" "$name.actual"; then
        echo "FAIL $name: output differs"; failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# same_bytes NAME FILE : FILE must equal NAME byte for byte
same_bytes() {
    total=$((total + 1))
    if cmp "$expected/$1" "$2"; then echo "ok   $1"; else echo "FAIL $1: saved file differs"; failures=$((failures + 1)); fi
}

# The closing count; the script's exit status.
finish() {
    echo "$((total - failures)) passed, $failures failed"
    [ "$failures" = 0 ]
}
