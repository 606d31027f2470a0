#!/usr/bin/env bash
# Installs what is needed, builds the program (not the tests) and starts it. Without a display the
# program runs on a virtual X server that a VNC server on localhost shows; both stop with it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh olvex_runtime

session=$(mktemp -d "${TMPDIR:-/tmp}/olvex-start.XXXXXX")
pids=()
stop_all() {
    trap - EXIT INT TERM HUP
    # Newest first: the program goes before the servers it was shown on.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$session"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Qt wants a private runtime folder; a session without a login (sudo, ssh as root) has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$session/runtime"
    export XDG_RUNTIME_DIR="$session/runtime"
fi

# Waits up to 10 s for a file to hold a line matching the pattern; prints the line.
wait_for_line() {
    local file=$1 pattern=$2 pid=$3 line
    for _ in $(seq 100); do
        line=$(grep -m1 -E "$pattern" "$file" 2>/dev/null || true)
        if [ -n "$line" ]; then
            echo "$line"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    return 1
}

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # Xvfb picks a free display number itself and writes it once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$session/display" 2>"$session/xvfb.log" &
    pids+=($!)
    if ! display=$(wait_for_line "$session/display" '^[0-9]+$' "${pids[-1]}"); then
        echo "The virtual X server did not start:" >&2
        cat "$session/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$display"

    # Bound to localhost only: from elsewhere the window is reached through an ssh tunnel.
    x11vnc -display "$DISPLAY" -localhost -nopw -forever -shared -autoport 5900 \
        >"$session/vnc.out" 2>"$session/vnc.log" &
    pids+=($!)
    if ! port=$(wait_for_line "$session/vnc.out" '^PORT=[0-9]+$' "${pids[-1]}"); then
        echo "The VNC server did not start:" >&2
        tail -n 20 "$session/vnc.log" >&2
        exit 1
    fi
    port=${port#PORT=}
    echo "No display: view Olvex Toolkit with a VNC client at localhost:$port (from another" \
        "machine: ssh -L $port:localhost:$port $(id -un)@$(hostname), then connect to" \
        "localhost:$port). Ctrl+C here stops it."
fi

build/bin/olvex &
pids+=($!)
status=0
wait "${pids[-1]}" || status=$?
exit "$status"
