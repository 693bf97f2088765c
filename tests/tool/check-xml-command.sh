#!/usr/bin/env bash
# Runs `quelmtool xml` on the fixtures in xml/ and compares its output, exit code and saved files
# with the expected ones. The arguments are the command that runs quelmtool, e.g.
#   check-xml-command.sh build/native/quelmtool
#   check-xml-command.sh tools/wine-run.sh build/win64/quelmtool.exe
set -u
fixtures=xml
source "$(dirname "$0")/check-lib.sh"

check model-table 0 "$@" xml model-table.xml --attribute name
check recovery 1 "$@" xml recovery.xml --attribute x
check utf16be 0 "$@" xml utf16be.xml --attribute name --set 3 8 --save utf16be-saved.xml
same_bytes utf16be-saved.expected utf16be-saved.xml
check gb2312 0 "$@" xml gb2312.xml --set 3 12 --set 2 x --set 9 y --save gb2312-saved.xml
same_bytes gb2312-saved.expected gb2312-saved.xml
check usage 2 "$@" xml

finish
