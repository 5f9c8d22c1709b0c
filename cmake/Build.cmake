# The settings of the build that KELVARINE_BUILD names: cmake/builds/<name>.cmake, one file
# a build. The presets and the scripts configure with -DKELVARINE_BUILD=<name> and nothing
# else of the build's, on every CMake. Included before project(), so that a build file may
# name the compiler or the toolchain file.
#
# A configure that names the build on its command line sets every setting of the build file,
# over what the folder's cache had, but for each setting given with -D on that same command
# line (without a type: -DNAME=VALUE), which stays as given. A configure that does not name
# it (CMake's own run when a CMakeLists.txt changed, or `cmake build`) keeps the cache.
# (Each setting of a build file is one that the project or CMake declares, option() or
# set(... CACHE ...), which gives an entry made with -D its type: an entry without a type is
# one that this command line made.)
set(kelvarine_builds_dir "${CMAKE_CURRENT_LIST_DIR}/builds")
get_property(kelvarine_build_named CACHE KELVARINE_BUILD PROPERTY TYPE)
if(kelvarine_build_named STREQUAL "UNINITIALIZED")
  file(GLOB kelvarine_builds RELATIVE "${kelvarine_builds_dir}" "${kelvarine_builds_dir}/*.cmake")
  list(TRANSFORM kelvarine_builds REPLACE "\\.cmake$" "")
  if(NOT KELVARINE_BUILD IN_LIST kelvarine_builds)
    string(REPLACE ";" ", " kelvarine_builds "${kelvarine_builds}")
    message(FATAL_ERROR "No build named \"${KELVARINE_BUILD}\" (KELVARINE_BUILD): the builds "
                        "are ${kelvarine_builds} (cmake/builds/).")
  endif()
  # What this command line gives (a cache entry that -D made without a type has none yet).
  get_cmake_property(kelvarine_cached CACHE_VARIABLES)
  set(kelvarine_given "")
  foreach(variable IN LISTS kelvarine_cached)
    get_property(type CACHE "${variable}" PROPERTY TYPE)
    if(type STREQUAL "UNINITIALIZED" AND NOT variable STREQUAL "KELVARINE_BUILD")
      list(APPEND kelvarine_given "${variable}")
      set("kelvarine_given_${variable}" "$CACHE{${variable}}")
    endif()
  endforeach()
  include("${kelvarine_builds_dir}/${KELVARINE_BUILD}.cmake")
  foreach(variable IN LISTS kelvarine_given)
    set_property(CACHE "${variable}" PROPERTY VALUE "${kelvarine_given_${variable}}")
  endforeach()
endif()
set(KELVARINE_BUILD "${KELVARINE_BUILD}" CACHE STRING
    "The build whose settings the folder takes (cmake/builds/<name>.cmake); empty: none")
