#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. Ends with ctest's summary line.
#   scripts/test.sh             the ordinary build (./build)
#   scripts/test.sh --sanitize  every test built with AddressSanitizer and UndefinedBehaviorSanitizer
#                               (./build-sanitize); any report fails the test that caused it
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ "${1:-}" = "--sanitize" ]; then
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVEX_WARNINGS_AS_ERRORS=ON \
        -DOLVEX_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
    cmake --build build-sanitize -j"$(nproc)"
    # Leaks are not failures here: Qt keeps process-wide caches until exit on purpose.
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
    exit
fi
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
