#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, creating the prefix on first use.
#
#   tools/wine-run.sh PREFIX PROGRAM [ARGS...]   run PROGRAM; its exit status is ours
#   tools/wine-run.sh PREFIX --init              only make sure the prefix exists
#
# LC_ALL picks the program's ANSI code page (zh_CN.UTF-8: 936); when the caller leaves it unset it
# is C.UTF-8 (1252), whatever the machine's own locale. A caller that sets LC_CTYPE or LC_MESSAGES
# instead keeps them: Wine takes the system's code page from LC_CTYPE and the user's (the threads')
# from LC_MESSAGES. QUELM_WINE names the loader
# (default /usr/lib/wine/wine64); QUELM_WINEDEBUG overrides WINEDEBUG=-all when debugging.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM [ARGS...] | $0 PREFIX --init" >&2
    exit 2
fi
prefix=$(realpath -m "$1")
shift

wine=${QUELM_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX=$prefix
export WINEDEBUG=${QUELM_WINEDEBUG:--all}
if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LC_MESSAGES:-}" ]; then
    export LC_ALL=C.UTF-8
fi

# The marker is written last, so a prefix left half-made by an interrupted run is made again. It
# holds the version of the set-up below: a prefix made by an older set-up is made again too.
setup_version=5
ready=$prefix/.quelm-ready
prefix_is_ready() { [ "$(cat "$ready" 2>/dev/null)" = "$setup_version" ]; }
if ! prefix_is_ready; then
    mkdir -p "$(dirname "$prefix")"
    # Tests may start in parallel; one makes the prefix while the others wait for it.
    exec 9>"$prefix.lock"
    flock 9
    if ! prefix_is_ready; then
        echo "wine-run: creating Wine prefix $prefix" >&2
        if [ -d "$prefix" ]; then
            # A server still running for the old prefix would write into the new one.
            "$wineserver" -k 9>&- 2>/dev/null || true
            rm -rf "$prefix"
        fi
        # The whole set-up is one Wine session: its first program makes the prefix (Wine runs wineboot for
        # it and waits) and sets the values below, and the server ends after it. Debian's wineserver stops
        # the moment its last program ends (-p0), and Wine's own processes (the desktop, the services, the
        # device host) with it; a set-up of several programs in a row started each one on a session on its
        # way out.
        #  - No debugger on a crash: Wine's automatic winedbg ends the crashed program with exit status 0,
        #    which would pass a crashing test. Without it the status is the exception code's low byte (5 for
        #    an access violation), and Wine still names the fault and its address.
        #  - Windows without a display: X where DISPLAY is set, Wine's null driver elsewhere, so tests that
        #    make windows run anywhere.
        #  - The buttons' caption face 宋体 (SimSun) is not in Debian: Wine draws it with WenQuanYi Micro Hei
        #    (fonts-wqy-microhei), found through fontconfig, instead of a face without Chinese glyphs.
        settings=$(mktemp --suffix=.reg)
        {
            printf '\xff\xfe'
            iconv -f UTF-8 -t UTF-16LE <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="x11,null"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"宋体"="WenQuanYi Micro Hei"
REG
        } >"$settings"
        # No Mono or Gecko: nothing here needs them, and their install prompts would wait forever. The lock
        # descriptor is closed for Wine: a wineserver that outlives this script must not hold it.
        status=0
        WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" 'C:\windows\system32\reg.exe' import "Z:${settings//\//\\}" 9>&- || status=$?
        rm -f "$settings"
        "$wineserver" -w 9>&-
        if [ $status -ne 0 ]; then
            echo "wine-run: the Wine prefix $prefix could not be set up: reg import exit $status" >&2
            exit 1
        fi
        echo "$setup_version" >"$ready"
    fi
    flock -u 9
    exec 9>&-
fi

# GDI+'s generic sans-serif family is Microsoft Sans Serif or else Tahoma, and Debian's Wine does not load
# its own fonts (fonts-wine): without Tahoma in the prefix, text drawn in that family draws nothing.
fonts=$prefix/drive_c/windows/Fonts
if [ ! -e "$fonts/tahoma.ttf" ] && [ -e /usr/share/wine/fonts/tahoma.ttf ]; then
    mkdir -p "$fonts"
    # Copied beside, then renamed: a program starting meanwhile sees the whole file or none.
    cp /usr/share/wine/fonts/tahoma.ttf "$fonts/tahoma.ttf.$$"
    mv -f "$fonts/tahoma.ttf.$$" "$fonts/tahoma.ttf"
fi

if [ "$1" = "--init" ]; then
    exit 0
fi
exec "$wine" "$@"
