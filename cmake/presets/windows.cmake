# The Windows cross build with MinGW-w64 (the windows preset, build-windows/); give it an
# SDL2 built for MinGW with -DCMAKE_PREFIX_PATH (scripts/build-windows.sh does).
# (Read by cmake/Presets.cmake; each setting FORCEd, see there.)
set(CMAKE_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_DIR}/../mingw-w64-x86_64.cmake" CACHE FILEPATH
    "The MinGW-w64 toolchain" FORCE)
set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
set(BUILD_TESTING OFF CACHE BOOL "Build the test suite" FORCE)
set(KELVARINE_BENCHMARKS OFF CACHE BOOL "Build the benchmarks" FORCE)
