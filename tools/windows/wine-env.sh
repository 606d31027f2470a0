# Sourced by scripts/windows.sh and tools/windows/smoke.sh: a fresh, throw-away Wine prefix and an
# Xvfb display of its own (the program and the start-up test use the Windows platform, which draws
# through Wine's X11 driver), removed again on exit. Callers set OLVEX_WINE_WORK to a new temporary
# folder first.
export WINEPREFIX="$OLVEX_WINE_WORK/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No mono/gecko installer prompts, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# The tests' QT_ variables reach Wine through tools/windows/wine-run-test.sh; none of the desktop's.
unset WAYLAND_DISPLAY $(compgen -e | grep '^QT_' || true)

olvex_wine_xvfb_pid=""

olvex_wine_stop() {
    # Only our own prefix's wineserver and our own Xvfb.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    if [[ -n $olvex_wine_xvfb_pid ]]; then
        kill "$olvex_wine_xvfb_pid" 2>/dev/null || true
        wait "$olvex_wine_xvfb_pid" 2>/dev/null || true
    fi
}

olvex_wine_start() {
    local tool display
    for tool in wine wineboot wineserver Xvfb; do
        command -v "$tool" >/dev/null || { echo "'$tool' not found (scripts/deps.sh installs it)" >&2; return 2; }
    done
    for display in $(seq 90 140); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
        olvex_wine_xvfb_pid=$!
        sleep 1
        if kill -0 "$olvex_wine_xvfb_pid" 2>/dev/null; then
            export DISPLAY=":$display"
            break
        fi
        olvex_wine_xvfb_pid=""
    done
    [[ -n $olvex_wine_xvfb_pid ]] || { echo "no free X display for Xvfb" >&2; return 1; }
    timeout 300 wineboot --init >/dev/null 2>&1
    wineserver -w
    # A crash prints its backtrace instead of waiting for someone to close a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # On Windows the offscreen platform of the tests reads fonts with FreeType from one folder, not
    # from the system (tools/windows/wine-run-test.sh points it here): the host's fonts, those that
    # fontconfig gives the Linux tests (Latin faces, CJK, colour emoji).
    mkdir -p "$WINEPREFIX/drive_c/test-fonts"
    find /usr/share/fonts /usr/local/share/fonts -type f \( -name '*.ttf' -o -name '*.ttc' -o -name '*.otf' \) \
        -exec ln -sf -t "$WINEPREFIX/drive_c/test-fonts" {} + 2>/dev/null || true
}

# "Z:\path\to\file" for a host path, without starting Wine.
olvex_wine_path() { local p=$1; echo "Z:${p//\//\\}"; }
