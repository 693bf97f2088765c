#!/usr/bin/env bash
# Runs test levels one after the other (each a make target), every one of them whatever the others did, and
# ends with a table of each level's outcome and time. The exit status is 1 when any level failed.
#
#   tools/test-levels.sh TARGET...      e.g. tools/test-levels.sh test-native test-win64 build-win32
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 TARGET..." >&2
    exit 2
fi

summary=()
failed=()
started=$SECONDS
for target in "$@"; do
    echo "=== $target"
    level_started=$SECONDS
    make --no-print-directory "$target"
    status=$?
    seconds=$((SECONDS - level_started))
    outcome=passed
    if [ $status -ne 0 ]; then
        outcome="FAILED (exit $status)"
        failed+=("$target")
    fi
    summary+=("$(printf '%-22s %-18s %5d s' "$target" "$outcome" "$seconds")")
    echo "=== $target: $outcome in $seconds s"
done

echo
echo "=== Test levels"
printf '%s\n' "${summary[@]}"
printf '%-22s %-18s %5d s\n' "all" "" "$((SECONDS - started))"
if [ ${#failed[@]} -gt 0 ]; then
    echo "=== Failed: ${failed[*]}"
    exit 1
fi
echo "=== Every level passed"
