#!/usr/bin/env bash
# Runs `quelmtool census` on the path lists in census/ and compares its output and exit codes with the
# expected ones. The arguments are the command that runs quelmtool.
set -u
fixtures=census
source "$(dirname "$0")/check-lib.sh"

check census-amber24 0 "$@" census amber24.txt
check census-second-interface 0 "$@" census second-interface.txt
check census-dune24 0 "$@" census dune24.txt
check census-cobalt 0 "$@" census cobalt.txt
check census-flint 0 "$@" census flint.txt
check census-mixed 0 "$@" census mixed.txt
check census-mixed-chinese 0 "$@" census mixed.txt --lang 2052
check census-none 0 "$@" census none.txt --lang 2052
check census-garbage 0 "$@" census garbage.txt --lang 1028
check census-long-path 0 "$@" census long-path.txt
check census-usage 2 "$@" census mixed.txt --lang 70000
check census-unreadable 1 "$@" census missing.txt

# Thousands of interfaces, a few of them one receiver's: the closing lines count them all.
for ((k = 0; k < 2500; ++k)); do
    printf '\\\\?\\hid#vid_845e&pid_0001&col01#1&2d595ca7&0&%04d#{4d1e55b2-f16f-11cf-88cb-001111000030}\n' $k
    ((k % 500 == 0)) && printf '\\\\?\\hid#vid_1bcf&pid_05c2&mi_01#8&%04d#{4d1e55b2-f16f-11cf-88cb-001111000030}\n' $k
done >thousands.txt
total=$((total + 1))
"$@" census thousands.txt >thousands.actual 2>thousands.stderr
if [ "$(grep -c '^debug: "find: ' thousands.actual)" != 2505 ]; then
    echo "FAIL census-thousands: not every interface found"; failures=$((failures + 1))
elif ! tail -n 3 thousands.actual | diff -u "$expected/census-thousands.out" -; then
    echo "FAIL census-thousands: output differs"; failures=$((failures + 1))
else
    echo "ok   census-thousands"
fi

finish
