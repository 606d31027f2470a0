#!/usr/bin/env bash
# Smoke run of the Windows download under Wine, in a fresh prefix of its own:
#   - unzip, start olvex.exe: the window opens and stays up, debug.log is written beside it, and the
#     admin check answers "member" (no read-only warning in the log);
#   - the Context Menu Manager lists exactly the entries of Wine's own HKEY_CLASSES_ROOT that this
#     face's build lists when its sandbox hive is `wine reg export HKCR` of the same prefix;
#   - switching one entry off and on goes through Wine's reg.exe: export file in the storage folder,
#     key gone, key back, registry export equal to the one before.
# The page is driven by olvex_page_probe, built in both builds (scripts/windows.sh builds them).
#
# Usage: tools/windows/smoke.sh dist/olvex-windows-x64.zip
# Environment: OLVEX_WIN_BUILD_DIR (default build-win), OLVEX_LINUX_BUILD_DIR (default build),
#              OLVEX_SMOKE_SCREENSHOT=file.png to keep a picture of the window.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
zip=$(realpath "$1")
win_probe=$(realpath "$root/${OLVEX_WIN_BUILD_DIR:-build-win}/bin/olvex_page_probe.exe")
linux_probe=$(realpath "$root/${OLVEX_LINUX_BUILD_DIR:-build}/bin/olvex_page_probe")
qt=$("$root/tools/windows/build-qt.sh" | tail -n1)
for f in "$zip" "$win_probe" "$linux_probe"; do
    [[ -f $f ]] || { echo "smoke: missing $f" >&2; exit 2; }
done

OLVEX_WINE_WORK=$(mktemp -d "${TMPDIR:-/tmp}/olvex-smoke.XXXXXX")
work=$OLVEX_WINE_WORK
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
trap 'olvex_wine_stop; rm -rf "$work"' EXIT

fail() {
    echo "smoke: FAILED: $*" >&2
    exit 1
}
ok() { echo "smoke: ok     $*"; }

olvex_wine_start
drive=$WINEPREFIX/drive_c
unzip -q "$zip" -d "$drive"
app=$drive/olvex-windows-x64
app_win='C:\olvex-windows-x64'
[[ -f $app/olvex.exe ]] || fail "the zip holds no olvex-windows-x64/olvex.exe"

# The program itself, exactly as unzipped (its own DLLs, no WINEPATH).
wine "$app_win\\olvex.exe" >"$work/olvex.out" 2>&1 &
olvex_pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Olvex Toolkit' 2>/dev/null | head -n1) ||
    fail "no window appeared; $(cat "$work/olvex.out")"
ok "window \"$(xdotool getwindowname "$window")\" opens"
sleep 5
kill -0 "$olvex_pid" 2>/dev/null || fail "olvex.exe did not stay up: $(cat "$work/olvex.out")"
ok "olvex.exe stays up"
[[ -f $app/debug.log ]] || fail "no debug.log beside olvex.exe"
head -n1 "$app/debug.log" | grep -q 'Logger initialized. Log file path:' || fail "debug.log: $(head -n3 "$app/debug.log")"
ok "debug.log written beside olvex.exe ($(wc -l <"$app/debug.log") lines)"
if grep -q 'NOT running as Administrator' "$app/debug.log"; then
    fail "the admin check says the Wine user is no administrator"
fi
ok "admin check answers: member (no read-only mode)"
if [[ -n ${OLVEX_SMOKE_SCREENSHOT:-} ]]; then
    # The Context Menu Manager is the third entry of the sidebar (45 px buttons below a 10 px margin).
    xdotool mousemove --window "$window" 125 122 click 1
    sleep 4
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OLVEX_SMOKE_SCREENSHOT"
    ok "screenshot in $OLVEX_SMOKE_SCREENSHOT"
fi
xdotool key --window "$window" alt+F4 2>/dev/null || true
for _ in $(seq 1 30); do
    kill -0 "$olvex_pid" 2>/dev/null || break
    sleep 1
done
kill -0 "$olvex_pid" 2>/dev/null && fail "olvex.exe did not close"
wait "$olvex_pid" || fail "olvex.exe exited with status $?"
ok "olvex.exe closes cleanly"

# The page of the Windows build over Wine's registry, and this face's page over a sandbox holding
# an export of that same registry, list the same entries.
export WINEPATH="$(olvex_wine_path "$qt/bin");$(olvex_wine_path "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")");$(olvex_wine_path "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")"
probe() { # probe OUT ARGS...: the Windows build's probe on the unzipped root folder
    local out=$1
    shift
    wine "$win_probe" "$app_win" "C:\\$out" "$@" >"$work/probe.out" 2>&1 ||
        fail "probe $*: $(cat "$work/probe.out" "$drive/$out" 2>/dev/null)"
    tr -d '\r' <"$drive/$out" >"$work/$out" # written in text mode: CR LF
}
entries() { grep -E '^(active|disabled)'$'\t' "$1" || true; }

wine reg export HKCR 'C:\hkcr-before.reg' /y >/dev/null || fail "wine reg export HKCR"
probe win-list.txt list
grep -qx $'admin\tyes' "$work/win-list.txt" || fail "the page is not in admin mode: $(head -n1 "$work/win-list.txt")"

mkdir -p "$work/linux-root/figures" "$work/linux-root/disabled" "$work/linux-root/sandbox"
cp "$app/rule.json" "$work/linux-root/rule.json"
cp "$drive/hkcr-before.reg" "$work/linux-root/sandbox/HKEY_CLASSES_ROOT.reg"
OLVEX_SANDBOX="$work/linux-root/sandbox" QT_QPA_PLATFORM=offscreen \
    "$linux_probe" "$work/linux-root" "$work/linux-list.txt" list >/dev/null 2>&1 ||
    fail "the sandbox probe failed"

if ! diff <(entries "$work/linux-list.txt") <(entries "$work/win-list.txt") >"$work/lists.diff"; then
    cat "$work/lists.diff" >&2
    fail "the Windows build and the sandbox list different entries"
fi
count=$(entries "$work/win-list.txt" | wc -l)
[[ $count -gt 0 ]] || fail "Wine's HKEY_CLASSES_ROOT gave no entries"
ok "the page lists $count entries of Wine's HKEY_CLASSES_ROOT, the same as the sandbox over its export: $(entries "$work/win-list.txt" | cut -f2 | paste -sd, -)"

# One entry off and on again through Wine's reg.exe.
line=$(entries "$work/win-list.txt" | grep -P '^active\tOpen2\t' || entries "$work/win-list.txt" | grep -P '^active\t' | head -n1)
[[ -n $line ]] || fail "no active entry to switch"
name=$(cut -f2 <<<"$line")
IFS='|' read -r -a keys <<<"$(cut -f3 <<<"$line")"
for key in "${keys[@]}"; do
    wine reg query "$key" >/dev/null 2>&1 || fail "wine reg query $key before the switch"
done

probe toggle-off.txt toggle "$name"
grep -qP "^disabled\t\Q$name\E\t" "$work/toggle-off.txt" || fail "\"$name\" is not disabled: $(cat "$work/toggle-off.txt")"
exports=$(find "$app/disabled" -name '*.reg' | wc -l)
[[ $exports -ge ${#keys[@]} ]] || fail "the storage folder holds $exports export files for ${#keys[@]} keys"
for key in "${keys[@]}"; do
    if wine reg query "$key" >/dev/null 2>&1; then fail "$key is still in the registry"; fi
done
ok "\"$name\" switched off: ${#keys[@]} key(s) exported to disabled/ and gone from wine reg query"

probe toggle-on.txt toggle "$name"
grep -qP "^active\t\Q$name\E\t" "$work/toggle-on.txt" || fail "\"$name\" is not active again: $(cat "$work/toggle-on.txt")"
for key in "${keys[@]}"; do
    wine reg query "$key" >/dev/null 2>&1 || fail "$key did not come back"
done
left=$(find "$app/disabled" -type f | wc -l)
[[ $left -eq 0 ]] || fail "the storage folder still holds $left files"
wine reg export HKCR 'C:\hkcr-after.reg' /y >/dev/null || fail "wine reg export HKCR after"
if ! cmp -s "$drive/hkcr-before.reg" "$drive/hkcr-after.reg"; then
    diff <(iconv -f UTF-16 -t UTF-8 "$drive/hkcr-before.reg") <(iconv -f UTF-16 -t UTF-8 "$drive/hkcr-after.reg") |
        head -n 40 >&2 || true
    fail "HKEY_CLASSES_ROOT differs from before the switch"
fi
ok "\"$name\" switched on again: keys back, archive pair removed, HKEY_CLASSES_ROOT equal to before"
echo "smoke: passed"
