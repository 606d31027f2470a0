#!/usr/bin/env bash
# Configures and builds into ./build (warnings are errors, as in CI). With target names, builds only
# those (scripts/start.sh asks for what the program needs); without, builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVEX_WARNINGS_AS_ERRORS=ON >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
