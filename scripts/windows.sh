#!/usr/bin/env bash
# The Windows build, proven without Windows: cross-compiles the program and its Windows test set for
# 64-bit Windows (mingw-w64, Qt from tools/windows/build-qt.sh), runs the tests under Wine in a fresh
# prefix (ctest's summary line), packages dist/olvex-windows-x64.zip and smoke-tests that zip under
# Wine (tools/windows/smoke.sh). Needs what scripts/deps.sh installs.
#
# Environment: OLVEX_WIN_BUILD_DIR (default build-win), OLVEX_WIN_BUILD_TYPE (default Release),
# OLVEX_LINUX_BUILD_DIR (default build), OLVEX_JOBS (default 2), and those of tools/windows/build-qt.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${OLVEX_WIN_BUILD_DIR:-build-win}
jobs=${OLVEX_JOBS:-2}

stamp() { printf 'windows: %-28s %4ds\n' "$1" $((SECONDS - ${2:-0})); }

start=$SECONDS
qt=$(tools/windows/build-qt.sh | tail -n1)
stamp "Qt cache ready" "$start"

start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${OLVEX_WIN_BUILD_TYPE:-Release}" \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw64-posix.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tools/windows/wine-run-test.sh" \
    -DOLVEX_BUILD_BENCH=OFF -DOLVEX_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$jobs"
stamp "built for Windows" "$start"

OLVEX_WINE_WORK=$(mktemp -d "${TMPDIR:-/tmp}/olvex-wine.XXXXXX")
# shellcheck source=../tools/windows/wine-env.sh
source tools/windows/wine-env.sh
trap 'olvex_wine_stop; rm -rf "$OLVEX_WINE_WORK"' EXIT

start=$SECONDS
olvex_wine_start
mingw_gcc_dll_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
mingw_pthread_dll=$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)
export WINEPATH="$(olvex_wine_path "$qt/bin");$(olvex_wine_path "$mingw_gcc_dll_dir");$(olvex_wine_path "$(dirname "$mingw_pthread_dll")")"
stamp "fresh Wine prefix" "$start"

start=$SECONDS
test_status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" 2>&1 | tee "$OLVEX_WINE_WORK/ctest.txt" || test_status=$?
stamp "tests under Wine" "$start"
olvex_wine_stop
trap 'rm -rf "$OLVEX_WINE_WORK"' EXIT
[[ $test_status -eq 0 ]] || exit "$test_status"

# What a user unzips and double-clicks: the program, its Qt and compiler runtime beside it, the
# root folder's data. Nothing of the sandbox: on Windows the program uses the real registry.
start=$SECONDS
stage=$OLVEX_WINE_WORK/stage/olvex-windows-x64
mkdir -p "$stage/platforms" "$stage/disabled"
cp "$build/bin/olvex.exe" "$stage/"
cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
if compgen -G "$qt/plugins/styles/*.dll" >/dev/null; then
    mkdir -p "$stage/styles"
    cp "$qt"/plugins/styles/*.dll "$stage/styles/"
fi
cp "$mingw_gcc_dll_dir/libstdc++-6.dll" "$mingw_gcc_dll_dir/libgcc_s_seh-1.dll" "$mingw_pthread_dll" "$stage/"
# Debug sections are no use to a user and make up most of the size.
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
cp -r data/figures "$stage/figures"
cp data/rule.json "$stage/rule.json"
mkdir -p dist
rm -f dist/olvex-windows-x64.zip
(cd "$stage/.." && zip -qr -X "$root/dist/olvex-windows-x64.zip" olvex-windows-x64)
stamp "packaged dist/olvex-windows-x64.zip" "$start"

# The smoke run compares the page with this face's build over the same registry: the probe of the
# build of scripts/build.sh, built here when absent.
start=$SECONDS
linux_build=${OLVEX_LINUX_BUILD_DIR:-build}
if [[ ! -f $linux_build/build.ninja ]]; then
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVEX_WARNINGS_AS_ERRORS=ON >/dev/null
fi
cmake --build "$linux_build" -j"$jobs" --target olvex_page_probe >/dev/null
stamp "sandbox probe built" "$start"

start=$SECONDS
OLVEX_LINUX_BUILD_DIR=$linux_build OLVEX_WIN_BUILD_DIR=$build tools/windows/smoke.sh dist/olvex-windows-x64.zip
stamp "smoke run of the zip" "$start"

# The Windows tests' summary closes the run.
grep -E 'tests passed, [0-9]+ tests failed out of|Total Test time' "$OLVEX_WINE_WORK/ctest.txt"
