# The Release build (the release preset, build/): the program, the X tools, the tests and,
# when Google Benchmark is installed, the benchmarks; every warning an error.
# (Read by cmake/Presets.cmake; each setting FORCEd, see there.)
set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
set(BUILD_TESTING ON CACHE BOOL "Build the test suite" FORCE)
set(KELVARINE_WERROR ON CACHE BOOL "Fail the build on any compiler warning" FORCE)
# CTest's limit for a test that sets none of its own.
set(DART_TESTING_TIMEOUT 300 CACHE STRING "Seconds a test may run" FORCE)
