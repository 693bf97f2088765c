#!/usr/bin/env bash
# Installs the simulated receiver driver into a Wine prefix and starts it.
#
#   simulator/setup-prefix.sh PREFIX DRIVER.sys
#
# Creates the prefix if needed (tools/wine-run.sh), copies the driver to
# C:\windows\system32\drivers\qm24msdrv.sys and registers the kernel service qm24msdrv with start type
# auto: every time the prefix's wineserver starts, Wine's services.exe loads it into winedevice.exe
# before the first program runs, so the driver survives the server exiting between two programs.
# (Its registers and log do not: a fresh server means a fresh receiver.) Safe to run again and from
# several processes at once; a changed driver file replaces the running one.
#
# It also lets windows exist without a display: Wine's graphics driver list becomes "x11,null" unless
# the prefix already names one, so programs use X where DISPLAY is set and the null driver elsewhere.
# Tests that watch device notifications need a window, not a screen.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PREFIX DRIVER.sys" >&2
    exit 2
fi
prefix=$(realpath -m "$1")
driver=$(realpath "$2")
runner=$(dirname "$(realpath "$0")")/../tools/wine-run.sh
service=qm24msdrv
installed=$prefix/drive_c/windows/system32/drivers/$service.sys

"$runner" "$prefix" --init

# Wine programs get the lock descriptor closed (8>&-): a wineserver they start outlives this script
# and must not keep the lock.
exec 8>"$prefix.simulator.lock"
flock 8

wine() { "$runner" "$prefix" "$@" 8>&-; }
service_state() { wine sc query "$service" 2>/dev/null | sed -n 's/^ *STATE *: *\([0-9]*\).*/\1/p'; }

graphics_key='HKCU\Software\Wine\Drivers'
if ! wine reg query "$graphics_key" /v Graphics >/dev/null 2>&1; then
    wine reg add "$graphics_key" /v Graphics /t REG_SZ /d x11,null /f >/dev/null
    # The desktop process of a running server keeps the driver it started with; wait for the server
    # to end (not kill it: other programs of the prefix may be running) so the next one uses this.
    WINEPREFIX=$prefix "$(dirname "${QUELM_WINE:-/usr/lib/wine/wine64}")/wineserver" -w
fi

changed=0
if ! cmp -s "$driver" "$installed"; then
    # A new file beside the old, then renamed over it: winedevice may have the old one mapped.
    mkdir -p "$(dirname "$installed")"
    cp "$driver" "$installed.new"
    mv -f "$installed.new" "$installed"
    changed=1
fi

if [ -z "$(service_state)" ]; then
    wine sc create "$service" type= kernel start= auto \
        binPath= 'C:\windows\system32\drivers\qm24msdrv.sys' >/dev/null
elif [ $changed -eq 1 ]; then
    wine sc stop "$service" >/dev/null 2>&1 || true
fi

# 4 = RUNNING. Starting a running service fails harmlessly, so the state decides.
if [ "$(service_state)" != 4 ]; then
    wine sc start "$service" >/dev/null 2>&1 || true
fi
state=$(service_state)
if [ "$state" != 4 ]; then
    echo "setup-prefix: the $service service is not running in $prefix (state '${state:-none}')" >&2
    exit 1
fi
echo "setup-prefix: $service is running in $prefix"
