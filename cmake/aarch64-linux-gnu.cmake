# Cross-compiles for 64-bit ARM Linux (Debian's arm64) with Debian's cross compiler
# (g++-aarch64-linux-gnu), against Debian's arm64 packages installed beside the build
# machine's own (dpkg --add-architecture arm64; libsdl2-dev:arm64). scripts/package.sh arm64
# does that in a Debian root of its own, never on the machine itself.
#   cmake -S . -B build-package-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AARCH64_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${AARCH64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${AARCH64_TRIPLE}-g++)
# The Debian package's architecture.
set(KELVARINE_DEB_ARCHITECTURE arm64)

# Debian's multiarch layout: the target's libraries are in /usr/lib/aarch64-linux-gnu, its
# CMake packages there too, and its headers in /usr/include (shared) and
# /usr/include/aarch64-linux-gnu; the cross compiler searches those by itself. CMake looks
# only in the target's library folders; the tools it runs are the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${AARCH64_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
