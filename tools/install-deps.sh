#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Only what is missing is installed, so a
# second run takes a moment and needs no network.
#
#   tools/install-deps.sh run    what `make run` and `make run-line` need: the native release build, the
#                                win64 build of the program, Wine with a virtual display to open it on, and
#                                for run-line a PostgreSQL server reached through unixODBC and psqlODBC
#   tools/install-deps.sh test   everything (the default): cross compilers, Wine, fuzzing, ...
set -euo pipefail

run_packages=(
    make cmake ninja-build g++
    libbenchmark-dev libpugixml-dev libicu-dev
    # quelmtool's serial store commands link the ODBC driver manager.
    unixodbc-dev
    g++-mingw-w64-x86-64-posix wine64 fonts-wine fonts-wqy-microhei xvfb xdotool imagemagick
    # run-line's store: a server of its own (its script picks a free port with python3), reached through
    # unixODBC and psqlODBC, natively and from Wine's odbc32.
    postgresql unixodbc odbc-postgresql python3
)
test_packages=(
    "${run_packages[@]}"
    libgtest-dev googletest
    clang libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    wine64 fonts-wine xvfb xdotool imagemagick
    locales
    python3-pil fonts-noto-cjk
    fonts-wqy-microhei
    # The delivery: help.chm (chmcmd, chmls), the installer, the layout's checks.
    fp-utils nsis python3
    # Real XML for the benchmarks' largest document (bench/README.md).
    unicode-cldr-core
    # The serial store's tests: their own PostgreSQL server, reached through unixODBC and psqlODBC (also
    # from quelmtool.exe, whose odbc32 Wine hands to the host's unixODBC).
    postgresql unixodbc unixodbc-dev odbc-postgresql
)
# Locales Wine tests select with LC_ALL, beside the always present C.UTF-8.
test_locales=(zh_CN.UTF-8)

case "${1:-test}" in
    run) packages=("${run_packages[@]}") locales=() ;;
    test) packages=("${test_packages[@]}") locales=("${test_locales[@]}") ;;
    *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    "${as_root[@]}" apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# "zh_CN.UTF-8" is listed by `locale -a` as "zh_CN.utf8".
normalized() { echo "$1" | sed 's/\.UTF-8$/.utf8/'; }
regenerate=0
for locale in "${locales[@]}"; do
    if ! locale -a | grep -qx "$(normalized "$locale")"; then
        if ! grep -qx "$locale UTF-8" /etc/locale.gen; then
            echo "$locale UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
        fi
        regenerate=1
    fi
done
if [ $regenerate -eq 1 ]; then
    "${as_root[@]}" locale-gen
fi
