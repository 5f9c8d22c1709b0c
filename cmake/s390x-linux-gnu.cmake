# Cross-compiles for 64-bit IBM Z (s390x, big-endian) with Debian's cross compiler
# (g++-s390x-linux-gnu) and runs what it built under qemu-user (qemu-s390x), so that CTest
# runs the tests as it would on the machine itself.
#   cmake -S tests/bigendian -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake \
#         -DCMAKE_PREFIX_PATH=<prefix of an SDL2 built for s390x>
# (scripts/ci/test-bigendian.sh builds that SDL2 and does the rest.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(S390X_TRIPLE s390x-linux-gnu)
set(CMAKE_C_COMPILER ${S390X_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${S390X_TRIPLE}-g++)

# The C library and the dynamic loader of the target are Debian's cross ones in
# /usr/s390x-linux-gnu, which is where qemu looks for the loader.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${S390X_TRIPLE})

# Libraries, headers and CMake packages come from the cross root and from the prefixes in
# CMAKE_PREFIX_PATH, never from the build machine's /usr; the tools CMake runs are the
# build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${S390X_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
