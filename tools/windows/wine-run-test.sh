#!/usr/bin/env bash
# CMAKE_CROSSCOMPILING_EMULATOR of the Windows build: runs one test program under Wine. Qt Test's
# output to a pipe comes back empty under Wine, so its log goes to a file that is printed here.
# The Qt and compiler runtime DLLs are found through WINEPATH (set by scripts/windows.sh).
set -uo pipefail
exe=$1
shift
# Wine keeps every QT_ variable of the Unix environment out of a Windows program's and passes it
# on only when written WINEQT_...: without this the tests' QT_QPA_PLATFORM=offscreen, screen files
# and scale factor never reach them, and they run on the Windows platform instead.
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)
# The offscreen platform's fonts (tools/windows/wine-env.sh).
if [[ -z ${QT_QPA_FONTDIR:-} && -d ${WINEPREFIX:-}/drive_c/test-fonts ]]; then
    export WINEQT_QPA_FONTDIR='C:\test-fonts'
fi
log=$(mktemp "${TMPDIR:-/tmp}/olvex-wine-test.XXXXXX")
trap 'rm -f "$log" "$log.out"' EXIT
wine "$exe" "$@" -o "Z:${log//\//\\},txt" >"$log.out" 2>&1
status=$?
cat "$log" "$log.out"
exit $status
