#!/usr/bin/env bash
# CMAKE_CROSSCOMPILING_EMULATOR of the Windows build: runs one test program under Wine. Qt Test's
# output to a pipe comes back empty under Wine, so its log goes to a file that is printed here.
# The Qt and compiler runtime DLLs are found through WINEPATH (set by scripts/windows.sh).
set -uo pipefail
exe=$1
shift
log=$(mktemp "${TMPDIR:-/tmp}/olvex-wine-test.XXXXXX")
trap 'rm -f "$log" "$log.out"' EXIT
wine "$exe" "$@" -o "Z:${log//\//\\},txt" >"$log.out" 2>&1
status=$?
cat "$log" "$log.out"
exit $status
