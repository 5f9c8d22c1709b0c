# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour,
# packages gcc-mingw-w64-x86-64-posix and g++-mingw-w64-x86-64-posix).
#   cmake --preset windows -DCMAKE_PREFIX_PATH=<prefix of an SDL2 built for MinGW>
# (scripts/build-windows.sh finds or builds that SDL2 and does the rest.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Libraries, headers and CMake packages come from the MinGW sysroot and from the prefixes
# in CMAKE_PREFIX_PATH (which count as roots of their own), never from the build machine's
# /usr; the tools CMake runs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
