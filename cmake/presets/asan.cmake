# AddressSanitizer and UndefinedBehaviorSanitizer, never recovering (the asan preset,
# build-asan/): RelWithDebInfo, the tests (each labelled "sanitized"), no benchmarks, every
# warning an error. (Read by cmake/Presets.cmake; each setting FORCEd, see there.)
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
set(BUILD_TESTING ON CACHE BOOL "Build the test suite" FORCE)
set(KELVARINE_SANITIZE ON CACHE BOOL "Build with ASan and UBSan" FORCE)
set(KELVARINE_WERROR ON CACHE BOOL "Fail the build on any compiler warning" FORCE)
set(KELVARINE_BENCHMARKS OFF CACHE BOOL "Build the benchmarks" FORCE)
# CTest's limit for a test that sets none of its own: the sanitizers slow every test.
set(DART_TESTING_TIMEOUT 600 CACHE STRING "Seconds a test may run" FORCE)
