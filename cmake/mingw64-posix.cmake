# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The posix thread model is the one
# that has std::thread and std::mutex, which Qt 6 needs.
#   Qt itself:   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64-posix.cmake (tools/windows/build-qt.sh)
#   the project: -DCMAKE_TOOLCHAIN_FILE=<qt>/lib/cmake/Qt6/qt.toolchain.cmake
#                -DQT_CHAINLOAD_TOOLCHAIN_FILE=cmake/mingw64-posix.cmake (scripts/windows.sh)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OLVEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OLVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OLVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OLVEX_MINGW_TRIPLE}-windres)
# The gcc-ar wrappers understand the LTO objects plain ar would not.
set(CMAKE_AR /usr/bin/${OLVEX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${OLVEX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the target's sysroot (and Qt's prefix, which Qt's own toolchain
# file adds); programs that run during the build are the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${OLVEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
