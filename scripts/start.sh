#!/usr/bin/env bash
# Installs what is needed, builds, and starts Olvex Toolkit. Without a display the program runs
# inside a virtual X server, so it starts on a headless machine too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/olvex
else
  echo "No display found: starting under xvfb-run."
  exec xvfb-run -a build/bin/olvex
fi
