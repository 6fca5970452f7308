# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX
# threads variant, g++-mingw-w64-x86-64-posix, from
# tools/install-dependencies cross):
#
#   cmake -S . -B build-windows --toolchain tools/toolchains/x86_64-w64-mingw32.cmake
#   cmake --build build-windows -j"$(nproc)"
#
# The programs are linked statically (they need no DLL beside Windows' own)
# and run under wine as they are. Only the programs that run a deck in
# their own process are built; those that start processes (zevivad-serve,
# -worker, -sweep, the Python module) are POSIX programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
include(${CMAKE_CURRENT_LIST_DIR}/json-headers.cmake)
set(CMAKE_DISABLE_FIND_PACKAGE_PkgConfig TRUE)
set(ZEVIVAD_PYTHON "" CACHE FILEPATH "")
