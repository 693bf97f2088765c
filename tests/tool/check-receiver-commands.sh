#!/usr/bin/env bash
# Runs `quelmtool block` and `quelmtool discover` on the fixtures in receiver/ and compares their
# output and exit codes with the expected ones. The arguments are the command that runs quelmtool.
set -u
fixtures=receiver
source "$(dirname "$0")/check-lib.sh"

date=(--date 2024-03-05)
check block-single 0 "$@" block models.xml --id 0310 --pair new --serial 255 "${date[@]}"
check block-old-pair-owner 0 "$@" block models.xml --id 0x0520 --pair old --owner "${date[@]}"
check block-declined 0 "$@" block models.xml --id 0310 --pair new --answer no "${date[@]}"
check block-retries 0 "$@" block models.xml --id 0800 --pair new --fail 31:2 --fail 7:1 "${date[@]}"
check block-fails 0 "$@" block models.xml --id 0800 --pair new --fail 31:-1 "${date[@]}"
check block-group 0 "$@" block models.xml --group 0310,0520 "${date[@]}"
check block-unknown 0 "$@" block models.xml --id 1234 --pair new "${date[@]}"
check block-serial-range 0 "$@" block models.xml --id 0310 --pair new --serial 65534 "${date[@]}"
check block-usage 2 "$@" block models.xml --id 0310 --group 0310
check discover-05d8 0 "$@" discover paths-05d8.txt
check discover-none 0 "$@" discover paths-none.txt

finish
