#!/usr/bin/env bash
# Provides Qt 6.4.2 qtbase cross-built for x86_64-w64-mingw32 in a cache folder outside the work
# tree, and prints that folder on its last line. Idempotent: a complete cache is left alone.
#
#   1. A prebuilt seed (OLVEX_QT_SEED, default ../shared/toolchains/qt6-base-6.4.2-mingw64.tar.xz
#      beside the repository) is unpacked and checked when present.
#   2. Otherwise qtbase is built from Debian's own source package (apt-get source qt6-base) with the
#      host's Qt 6.4.2 tools as QT_HOST_PATH: about 64 CPU-minutes.
#
# Options: --configure-only  configure the source build and stop (checks the options, builds nothing)
#          --from-source     ignore the seed
# Environment: OLVEX_CACHE_DIR (default ${XDG_CACHE_HOME:-$HOME/.cache}/olvex), OLVEX_QT_SEED,
#              OLVEX_JOBS (default 2).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

qt_version=6.4.2
name=qt6-base-${qt_version}-mingw64
cache=${OLVEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/olvex}
prefix=$cache/$name
seed=${OLVEX_QT_SEED:-$root/../shared/toolchains/$name.tar.xz}
jobs=${OLVEX_JOBS:-2}

configure_only=0
from_source=0
for arg in "$@"; do
    case $arg in
    --configure-only) configure_only=1 ;;
    --from-source) from_source=1 ;;
    *) echo "build-qt: unknown option '$arg'" >&2; exit 2 ;;
    esac
done

# What the project's Windows build and its test runs take from the cache.
needed=(
    lib/cmake/Qt6/qt.toolchain.cmake
    lib/cmake/Qt6/Qt6Config.cmake
    lib/cmake/Qt6Core/Qt6CoreConfig.cmake
    lib/cmake/Qt6Gui/Qt6GuiConfig.cmake
    lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake
    lib/cmake/Qt6Test/Qt6TestConfig.cmake
    lib/libQt6Core.a lib/libQt6Gui.a lib/libQt6Widgets.a lib/libQt6Test.a lib/libQt6EntryPoint.a
    bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll
    plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll
    include/QtCore/qglobal.h include/QtWidgets/QApplication
)

missing_files() {
    local dir=$1 f
    for f in "${needed[@]}"; do
        [[ -s $dir/$f ]] || echo "$f"
    done
}

complete() { [[ -f $1/.olvex-complete && -z $(missing_files "$1") ]]; }

# Qt's toolchain file names the toolchain file it was configured with by absolute path; point it
# at the copy inside the prefix so the folder can move.
make_relocatable() {
    local dir=$1
    cp "$root/cmake/mingw64-posix.cmake" "$dir/mingw64-posix.cmake"
    sed -i 's|^\(\s*set(__qt_initially_configured_toolchain_file \).*)$|\1"${CMAKE_CURRENT_LIST_DIR}/../../../mingw64-posix.cmake")|' \
        "$dir/lib/cmake/Qt6/qt.toolchain.cmake"
}

# A staged Qt becomes the cache only when every needed file is there, and only then is it marked
# complete: an interrupted run never leaves a cache that looks complete.
publish() {
    local staged=$1 what=$2 lacking
    lacking=$(missing_files "$staged")
    if [[ -n $lacking ]]; then
        echo "build-qt: $what lacks:" $lacking >&2
        exit 1
    fi
    touch "$staged/.olvex-complete"
    rm -rf "$prefix"
    mv "$staged" "$prefix"
    echo "$prefix"
}

if [[ $configure_only -eq 0 ]] && complete "$prefix"; then
    echo "build-qt: cache complete"
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"

if [[ $configure_only -eq 0 && $from_source -eq 0 && -f $seed ]]; then
    echo "build-qt: unpacking the seed $seed"
    stage=$(mktemp -d "$cache/.seed.XXXXXX")
    trap 'rm -rf "$stage"' EXIT
    tar -xJf "$seed" -C "$stage"
    if [[ ! -d $stage/$name ]]; then
        echo "build-qt: the seed holds no folder $name" >&2
        exit 1
    fi
    publish "$stage/$name" "the seed"
    exit 0
fi

# From Debian's source package.
for tool in x86_64-w64-mingw32-g++-posix cmake ninja dpkg-source /usr/lib/qt6/libexec/moc; do
    command -v "$tool" >/dev/null || {
        echo "build-qt: '$tool' not found (install mingw-w64 cmake ninja-build dpkg-dev qt6-base-dev-tools)" >&2
        exit 2
    }
done

src_parent=$cache/src
src=$(find "$src_parent" -maxdepth 1 -type d -name "qt6-base-${qt_version}*" 2>/dev/null | head -n1 || true)
if [[ -z $src ]]; then
    if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
        # The source of the packages already installed comes from the repositories already
        # configured; only their deb-src side is added.
        [[ $(id -u) -eq 0 ]] || { echo "build-qt: needs a deb-src entry for qt6-base (run as root to add one)" >&2; exit 2; }
        sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            >/etc/apt/sources.list.d/olvex-deb-src.sources
        apt-get update -qq
    fi
    mkdir -p "$src_parent"
    (cd "$src_parent" && apt-get source -qq "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)")
    src=$(find "$src_parent" -maxdepth 1 -type d -name "qt6-base-${qt_version}*" | head -n1)
fi

build=$cache/build-$name
mkdir -p "$build"
cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64-posix.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
    -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF \
    `# Debian's source drops the wintab headers` \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_direct2d1_1=OFF \
    `# with it on, qwindows.dll fails to link (QWindowsDirectWriteFontDatabase undefined)` \
    -DFEATURE_directwrite3=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_system_libb2=OFF -DFEATURE_system_textmarkdownreader=OFF
if [[ $configure_only -eq 1 ]]; then
    echo "build-qt: configured in $build (--configure-only: nothing built)"
    exit 0
fi

cmake --build "$build" -j"$jobs"
stage=$(mktemp -d "$cache/.install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/$name" >/dev/null
make_relocatable "$stage/$name"
publish "$stage/$name" "the build"
