#!/usr/bin/env bash
# Two stations of a line under Wine, sharing one serial space and one production record through a store on a
# PostgreSQL server of their own: each station a Wine prefix with its own simulated receiver and its own copy of
# QuelmPair.exe with the sample data files and a station file (written by QuelmStation.exe as the installer
# writes it). On the display named by DISPLAY both windows open for the operator; without one they open on a
# virtual display (Xvfb), where each makes one write (the model the 2.4G page opens with, its question answered),
# screenshots of each window and of its success face are saved, and both are closed. Then `quelmtool store status`
# shows what the store got, and the server stops, whatever happened.
#
#   tools/run-line.sh   (from the project's root, after the native-release build of quelmtool and the win64
#                        build of QuelmPair, QuelmStation, simctl, the driver and quelmtool)
set -euo pipefail

root=$(pwd)
build=$root/build/win64
quelmtool=$root/build/native-release/quelmtool
server=$build/line-server
run=$build/line
wine_run=$root/tools/wine-run.sh
wineserver=$(dirname "${QUELM_WINE:-/usr/lib/wine/wine64}")/wineserver
stations=(line-1 line-2)
lease=100

virtual_display=
programs=()
cleanup() {
    for program in "${programs[@]}"; do
        kill "$program" 2>/dev/null || true
    done
    for station in "${stations[@]}"; do
        WINEPREFIX=$build/lineprefix-$station "$wineserver" -k 2>/dev/null || true
    done
    if [ -n "$virtual_display" ]; then
        kill "$virtual_display" 2>/dev/null || true
    fi
    tests/store/pg-server.sh stop "$server" || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    exec 3< <(Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>&1 >/dev/null 2>&1 & echo "pid $!")
    read -r _ virtual_display <&3
    read -r number <&3
    export DISPLAY=:$number
    echo "line: no DISPLAY; the windows open on a virtual display ($DISPLAY)"
fi

# The programs, natively and under Wine (whose odbc32 hands every call to the host's unixODBC), find the
# driver through the server folder's odbcinst.ini.
export ODBCSYSINI=$server ODBCINI=$server/odbc.ini
tests/store/pg-server.sh start "$server"
# shellcheck source=/dev/null
. "$server/store.env"
echo "line: a PostgreSQL server on 127.0.0.1:$QUELM_TEST_STORE_PORT (its folder $server)"
store=$QUELM_TEST_STORE_SERVER\;Database=quelm
# A value holding ; { or } goes in braces, every } inside doubled.
station_password="{${QUELM_TEST_STORE_STATION_PASSWORD//\}/\}\}}}"
admin=$store\;Uid=quelm_admin
QUELM_STORE_PASSWORD=$QUELM_TEST_STORE_ADMIN_PASSWORD QUELM_STATION_PASSWORD=$QUELM_TEST_STORE_STATION_PASSWORD \
    "$quelmtool" store init "$admin" --start 2
echo "line: the store made in the database quelm; the stations lease $lease serials at a time"

for station in "${stations[@]}"; do
    prefix=$build/lineprefix-$station
    folder=$run/$station
    # The prefix's desktop process draws on the display it started with: start it on this one.
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true
    simulator/setup-prefix.sh "$prefix" "$build/simulator/qm24msdrv.sys"
    tools/wine-cjk-font.sh "$prefix"
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$build/QuelmPair.exe" tools/samples/QuelmPair.xml tools/samples/language.xml "$folder/"
    QUELM_STATION_STORE="$store;Uid=quelm_station;Pwd=$station_password" QUELM_STATION_NAME=$station \
        QUELM_STATION_LEASE=$lease "$wine_run" "$prefix" "$build/QuelmStation.exe" \
        --write "Z:$(echo "$folder/QuelmPair-station.xml" | tr / '\\')"
    "$wine_run" "$prefix" "$build/simulator/simctl.exe" reset
    "$wine_run" "$prefix" "$build/simulator/simctl.exe" plug 1BCF 05C2
    echo "line: station $station: prefix $prefix, one simulated receiver (1BCF:05C2), the program in $folder"
done

status() {
    echo "line: quelmtool store status:"
    QUELM_STORE_PASSWORD=$QUELM_TEST_STORE_ADMIN_PASSWORD "$quelmtool" store status "$admin" | sed 's/^/line:   /'
}

if [ -z "$virtual_display" ]; then
    for station in "${stations[@]}"; do
        "$wine_run" "$build/lineprefix-$station" "$run/$station/QuelmPair.exe" &
        programs+=($!)
    done
    echo "line: write on each window as you like; close both windows to end"
    wait "${programs[@]}" || true
    programs=()
    status
    exit 0
fi

title=$(sed -n 's:.*<str_title>\(.*\)</str_title>.*:\1:p' tools/samples/language.xml)
# A visible top-level window of the process, by exact title or by size.
window_named() { xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n1 || true; }
window_sized() {
    local window
    for window in $(xdotool search --all --onlyvisible --pid "$1" --name '' 2>/dev/null); do
        if [ "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=' | cut -d= -f2 |
            paste -sd x)" = "$2" ]; then
            echo "$window"
            return
        fi
    done
}
# A picture of the window as it is on the display.
shoot() {
    local WIDTH HEIGHT X Y
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT|X|Y)=')"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}
# Polls the command (a window search) until it names a window, for at most a minute.
await() {
    local what=$1 found=
    shift
    for _ in $(seq 240); do
        found=$("$@")
        [ -n "$found" ] && break
        sleep 0.25
    done
    if [ -z "$found" ]; then
        echo "line: $what did not come" >&2
        exit 1
    fi
    echo "$found"
}

left=0
for station in "${stations[@]}"; do
    "$wine_run" "$build/lineprefix-$station" "$run/$station/QuelmPair.exe" &
    program=$!
    programs+=("$program")
    window=$(await "$station's window" window_named "$program" "$title")
    # Side by side: the first at the display's left, the second at its right.
    xdotool windowmove --sync "$window" $((left + 20)) 100 2>/dev/null || true
    left=512
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The station takes its first lease in the background as it starts; the press comes once the store has it
    # (and a moment after, for the station to save it on its disk).
    for _ in $(seq 60); do
        QUELM_STORE_PASSWORD=$QUELM_TEST_STORE_ADMIN_PASSWORD "$quelmtool" store status "$admin" |
            grep -q "^station \"$station\" leases [1-9]" && break
        sleep 1
    done
    sleep 1
    xdotool mousemove --sync $((X + 49)) $((Y + 81)) click 1
    xdotool mousemove --sync $((X + 386)) $((Y + 322)) click 1
    xdotool mousemove --sync $((X + 240)) $((Y + 340))
    question=$(await "$station's question" window_named "$program" 提示)
    xdotool windowfocus --sync "$question" key --window "$question" Return
    face=$(await "$station's success face" window_sized "$program" 280x145)
    sleep 1
    # The face is centred on the display, not on the window moved aside: a picture of each.
    shoot "$face" "$run/$station-face.png"
    xdotool windowfocus --sync "$face" key --window "$face" Return
    # Without a window manager Wine takes a closed window off the display some 2 s later.
    for _ in $(seq 40); do
        [ -z "$(window_sized "$program" 280x145)" ] && break
        sleep 0.25
    done
    shoot "$window" "$run/$station.png"
    echo "line: $station wrote one receiver; its window saved as $run/$station.png, the success face as" \
        "$run/$station-face.png"
    echo "line: $station's production record: $(tail -n1 "$run/$station/QuelmPair-log.csv")"
done
import -window root "$run/line-display.png"
echo "line: the display with both windows saved as $run/line-display.png"

# The records reach the store in the background, each station's within moments.
for _ in $(seq 30); do
    if [ "$(QUELM_STORE_PASSWORD=$QUELM_TEST_STORE_ADMIN_PASSWORD "$quelmtool" store status "$admin" |
        grep -c ' records [1-9]')" -ge ${#stations[@]} ]; then
        break
    fi
    sleep 1
done
status

# The close buttons, as an operator would.
for index in "${!stations[@]}"; do
    window=$(window_named "${programs[index]}" "$title")
    if [ -n "$window" ]; then
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove --sync $((X + 459)) $((Y + 14)) click 1
    fi
done
for program in "${programs[@]}"; do
    wait "$program" || true
done
programs=()
