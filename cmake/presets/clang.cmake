# Release with clang++ and the X tools, without tests (the clang preset, build-clang/), to
# compare compilers (scripts/bench-compilers.sh).
# (Read by cmake/Presets.cmake; each setting FORCEd, see there.)
set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
set(CMAKE_CXX_COMPILER clang++ CACHE FILEPATH "The C++ compiler" FORCE)
set(KELVARINE_XTOOLS ON CACHE BOOL "Build the X tools" FORCE)
