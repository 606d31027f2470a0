#!/usr/bin/env bash
# Cross-compiles the Windows-only Administrators-group test (platform/admin_win.cpp) into a small
# console program and runs it under Wine in a fresh, throw-away prefix. Wine's user is an
# administrator, so the program must report membership; any failure exits non-zero.
#
# Needs the Debian packages mingw-w64 and wine. Usage: tools/win32check/run_under_wine.sh
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
cxx=${CXX_WIN64:-x86_64-w64-mingw32-g++}

for tool in "$cxx" wine wineboot wineserver; do
    command -v "$tool" >/dev/null || { echo "win32check: '$tool' not found (install mingw-w64 and wine)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/olvex-win32check.XXXXXX")
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No mono/gecko installer prompts and no desktop: this is a console check.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

cleanup() {
    # Stops only the wineserver of our own prefix, then drops the prefix.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "win32check: compiling with $cxx"
"$cxx" -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Werror \
    -static -static-libgcc -static-libstdc++ \
    -I"$root/platform" "$here/main.cpp" "$root/platform/admin_win.cpp" \
    -ladvapi32 -o "$work/win32check.exe"

echo "win32check: preparing a fresh Wine prefix"
timeout 300 wineboot --init >/dev/null 2>&1
wineserver -w

echo "win32check: running under Wine"
status=0
output=$(timeout 120 wine "$work/win32check.exe" 2>&1) || status=$?
echo "$output"
if [[ $status -ne 0 ]]; then
    echo "win32check: FAILED (exit $status)" >&2
    exit 1
fi
if [[ $output != *"Administrators group: member"* ]]; then
    echo "win32check: FAILED (unexpected output)" >&2
    exit 1
fi
echo "win32check: passed"
