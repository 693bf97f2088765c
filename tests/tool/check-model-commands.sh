#!/usr/bin/env bash
# Runs `quelmtool models` and `quelmtool texts` on the fixtures in models/ and compares their output
# and exit codes with the expected ones. The arguments are the command that runs quelmtool, e.g.
#   check-model-commands.sh build/native/quelmtool
#   check-model-commands.sh tools/wine-run.sh build/win64/wineprefix build/win64/quelmtool.exe
set -u
fixtures=models
source "$(dirname "$0")/check-lib.sh"

check models 0 "$@" models models.xml
check values 0 "$@" models values.xml
check malformed 0 "$@" models malformed.xml
check missing 0 "$@" models missing.xml
# Code page 936: --acp sets it natively; a Windows program takes it from the locale and ignores --acp.
LC_ALL=zh_CN.UTF-8 check cp936 0 "$@" models cp936.xml --acp 936
# The sample table that `make run` shows: every model can be written, so no warning.
cp "$here/../../tools/samples/QuelmPair.xml" sample.xml
LC_ALL=zh_CN.UTF-8 check sample 0 "$@" models sample.xml --acp 936
# The English texts the installer offers: every text but str_empty found.
cp "$here/../../tools/samples/language.en.xml" language-en.xml
check language-en 0 "$@" texts language-en.xml
check language 0 "$@" texts language.xml
# The same texts from the same file in UTF-16 with its mark.
EXPECTED=language check language-utf16 0 "$@" texts language-utf16.xml
check language-missing 0 "$@" texts missing.xml
check usage 2 "$@" models
EXPECTED=usage check usage-acp 2 "$@" texts language.xml --acp
EXPECTED=usage check usage-page 2 "$@" models models.xml --acp 9x

finish
