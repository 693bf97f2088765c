#!/usr/bin/env bash
# Lets a Wine prefix draw Chinese in GDI+'s generic sans-serif family (Tahoma), as Windows does through its
# font links: Tahoma is linked to WenQuanYi Micro Hei (Debian's fonts-wqy-microhei), found through
# fontconfig. Requests for "宋体" are served by that font without this (Wine's own substitution).
#
#   tools/wine-cjk-font.sh PREFIX
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 PREFIX" >&2
    exit 2
fi
prefix=$(realpath -m "$1")
runner=$(dirname "$(realpath "$0")")/wine-run.sh
marker=$prefix/.quelm-cjk-font
[ -e "$marker" ] && exit 0

"$runner" "$prefix" --init
"$runner" "$prefix" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null
touch "$marker"
