#!/usr/bin/env bash
# Opens the QuelmPair window under Wine with the sample data files and one simulated receiver plugged in:
# on the display named by DISPLAY, or, without one, on a virtual display (Xvfb), where a screenshot of the
# window is saved instead.
#
#   tools/run-window.sh     (from the project's root, after the win64 build of QuelmPair, simctl and the driver)
set -euo pipefail

root=$(pwd)
build=$root/build/win64
prefix=$build/runprefix
folder=$build/run/QuelmPair
screenshot=$build/run/quelmpair-window.png
wine_run=$root/tools/wine-run.sh
wineserver=$(dirname "${QUELM_WINE:-/usr/lib/wine/wine64}")/wineserver

virtual_display=
cleanup() {
    if [ -n "$virtual_display" ]; then
        WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
        kill "$virtual_display" 2>/dev/null || true
    fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    exec 3< <(Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>&1 >/dev/null 2>&1 & echo "pid $!")
    read -r _ virtual_display <&3
    read -r number <&3
    export DISPLAY=:$number
    echo "run: no DISPLAY; the window opens on a virtual display ($DISPLAY)"
fi

# The prefix's desktop process draws on the display it started with: start it on this one.
WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true
simulator/setup-prefix.sh "$prefix" "$build/simulator/qm24msdrv.sys"
tools/wine-cjk-font.sh "$prefix"

mkdir -p "$folder"
cp "$build/QuelmPair.exe" tools/samples/QuelmPair.xml tools/samples/language.xml "$folder/"
"$wine_run" "$prefix" "$build/simulator/simctl.exe" reset
"$wine_run" "$prefix" "$build/simulator/simctl.exe" plug 1BCF 0501
echo "run: one simulated receiver (1BCF:0501) plugged in; the program runs from $folder"

if [ -z "$virtual_display" ]; then
    echo "run: close the window to end"
    "$wine_run" "$prefix" "$folder/QuelmPair.exe"
    exit 0
fi

"$wine_run" "$prefix" "$folder/QuelmPair.exe" &
program=$!
title=$(sed -n 's:.*<str_title>\(.*\)</str_title>.*:\1:p' tools/samples/language.xml)
window=
for _ in $(seq 120); do
    window=$(xdotool search --all --onlyvisible --pid "$program" --name "^$title\$" 2>/dev/null | head -n1) || true
    [ -n "$window" ] && break
    sleep 0.5
done
if [ -z "$window" ]; then
    echo "run: the window did not open" >&2
    exit 1
fi
# Once its first paint is on the screen.
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
echo "run: screenshot of the window saved as $screenshot"
# The close button, as an operator would: the program writes its counter back and ends.
xdotool mousemove --sync $((X + 459)) $((Y + 14)) click 1
wait "$program" || true
