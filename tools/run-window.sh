#!/usr/bin/env bash
# Opens the QuelmPair window under Wine with the sample data files and one simulated receiver plugged in:
# on the display named by DISPLAY, or, without one, on a virtual display (Xvfb), where screenshots of the
# window and of each of its four pages are saved instead, and the mouse pairing button is pressed once.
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
shoot() {
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}
shoot "$screenshot"
echo "run: screenshot of the window as it opens saved as $screenshot"
# Each page by its tab, as an operator would click them, with the mouse resting on the page below the text.
pages=("0 write" "1 multi-write" "2 mouse-pair" "3 keyboard-pair")
tab_x=(49 146 242 338)
for page in "${pages[@]}"; do
    read -r index name <<<"$page"
    xdotool mousemove --sync $((X + tab_x[index])) $((Y + 81)) click 1
    xdotool mousemove --sync $((X + 240)) $((Y + 330))
    sleep 1
    shoot "$build/run/quelmpair-page$index-$name.png"
done
echo "run: screenshots of the four pages saved as $build/run/quelmpair-page{0-write,1-multi-write,2-mouse-pair,3-keyboard-pair}.png"
# One press of the mouse pairing page's button: the simulated receiver gets one pairing command.
xdotool mousemove --sync $((X + 242)) $((Y + 81)) click 1
xdotool mousemove --sync $((X + 385)) $((Y + 321)) click 1
xdotool mousemove --sync $((X + 240)) $((Y + 330))
sleep 4
echo "run: the pairing button pressed once; the simulated receiver got:"
"$wine_run" "$prefix" "$build/simulator/simctl.exe" log | sed 's/^/run:   /'
# The close button, as an operator would: the program writes its counter back and ends.
xdotool mousemove --sync $((X + 459)) $((Y + 14)) click 1
wait "$program" || true
