#!/usr/bin/env bash
# Runs `quelmtool xml` on the fixtures in xml/ and compares its output, exit code and saved files
# with the expected ones. The arguments are the command that runs quelmtool, e.g.
#   check-xml-command.sh build/native/quelmtool
#   check-xml-command.sh tools/wine-run.sh build/win64/quelmtool.exe
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/xml/*.xml "$work"/
cd "$work" || exit 1
failures=0

# check NAME EXPECTED_EXIT ARGS... : output must equal xml/NAME.out
check() {
    local name=$1 expectedExit=$2
    shift 2
    "$@" >"$name.actual" 2>"$name.stderr"
    local exitCode=$?
    if [ "$exitCode" != "$expectedExit" ]; then
        echo "FAIL $name: exit code $exitCode, expected $expectedExit"; cat "$name.stderr"; failures=$((failures + 1))
    elif ! diff -u "$here/xml/$name.out" "$name.actual"; then
        echo "FAIL $name: output differs"; failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# same_bytes NAME FILE : FILE must equal xml/NAME byte for byte
same_bytes() {
    if cmp "$here/xml/$1" "$2"; then echo "ok   $1"; else echo "FAIL $1: saved file differs"; failures=$((failures + 1)); fi
}

check model-table 0 "$@" xml model-table.xml --attribute name
check recovery 1 "$@" xml recovery.xml --attribute x
check utf16be 0 "$@" xml utf16be.xml --attribute name --set 3 8 --save utf16be-saved.xml
same_bytes utf16be-saved.expected utf16be-saved.xml
check gb2312 0 "$@" xml gb2312.xml --set 3 12 --set 2 x --set 9 y --save gb2312-saved.xml
same_bytes gb2312-saved.expected gb2312-saved.xml
check usage 2 "$@" xml

total=7
echo "$((total - failures)) passed, $failures failed"
[ "$failures" = 0 ]
