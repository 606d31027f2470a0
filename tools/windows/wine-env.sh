# Sourced by scripts/windows.sh and tools/windows/smoke.sh: a fresh, throw-away Wine prefix and an
# Xvfb display of its own (under Wine even the offscreen platform needs a display), removed again on
# exit. Callers set OLVEX_WINE_WORK to a new temporary folder first.
export WINEPREFIX="$OLVEX_WINE_WORK/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No mono/gecko installer prompts, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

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
}

# Qt 6.4's GDI font engine crashes on fonts with a character map but only bitmap glyphs (the host's
# colour emoji font, which Wine offers to Windows programs). The program itself switches to the
# FreeType engine before it starts (platform/font_substitutes_win.cpp), but tests choose their own
# platform (offscreen), which keeps the GDI engine: for them such fonts are taken out of Wine's view.
# Call before olvex_wine_start; the smoke run of the real program keeps every font.
olvex_wine_hide_bitmap_only_fonts() {
    cat >"$OLVEX_WINE_WORK/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>*ColorEmoji*</glob></rejectfont></selectfont>
</fontconfig>
CONF
    export FONTCONFIG_FILE="$OLVEX_WINE_WORK/fonts.conf"
}

# "Z:\path\to\file" for a host path, without starting Wine.
olvex_wine_path() { local p=$1; echo "Z:${p//\//\\}"; }
