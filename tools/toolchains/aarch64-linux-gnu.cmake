# Cross-building for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu, from tools/install-dependencies cross):
#
#   cmake -S . -B build-aarch64 --toolchain tools/toolchains/aarch64-linux-gnu.cmake
#   cmake --build build-aarch64 -j"$(nproc)"
#
# The programs are linked statically and run under qemu-aarch64 as they are.
# Libraries are looked for only among the target's, so the companions whose
# libraries this machine has only for itself (PLplot, cpp-httplib, Python,
# GoogleTest) are left out; nlohmann-json has only headers and is taken
# (json-headers.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/json-headers.cmake)
set(CMAKE_DISABLE_FIND_PACKAGE_PkgConfig TRUE)
set(ZEVIVAD_PYTHON "" CACHE FILEPATH "")
