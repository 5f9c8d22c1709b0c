# The settings of the preset that KELVARINE_PRESET names: cmake/presets/<name>.cmake, one
# file a preset. CMakePresets.json and the scripts configure with -DKELVARINE_PRESET=<name>
# and nothing else of the preset's, so that any CMake, 3.18 as well, takes the same
# settings. Included before project(), so that a preset may name the compiler or the
# toolchain file.
#
# A configure that names the preset on its command line sets every setting of its file,
# over what the folder's cache had, but for each setting given with -D on that same command
# line (without a type: -DNAME=VALUE), which stays as given. A configure that names none
# (CMake's own run when a CMakeLists.txt changed, or `cmake build`) keeps the cache.
# (Each setting of a preset is one that the project or CMake declares, option() or
# set(... CACHE ...), which gives an entry made with -D its type: an entry without a type is
# one that this command line made.)
set(kelvarine_presets_dir "${CMAKE_CURRENT_LIST_DIR}/presets")
get_property(kelvarine_preset_named CACHE KELVARINE_PRESET PROPERTY TYPE)
if(kelvarine_preset_named STREQUAL "UNINITIALIZED")
  file(GLOB kelvarine_presets RELATIVE "${kelvarine_presets_dir}" "${kelvarine_presets_dir}/*.cmake")
  list(TRANSFORM kelvarine_presets REPLACE "\\.cmake$" "")
  if(NOT KELVARINE_PRESET IN_LIST kelvarine_presets)
    string(REPLACE ";" ", " kelvarine_presets "${kelvarine_presets}")
    message(FATAL_ERROR "No preset named \"${KELVARINE_PRESET}\" (KELVARINE_PRESET): the "
                        "presets are ${kelvarine_presets} (cmake/presets/).")
  endif()
  # What this command line gives.
  get_cmake_property(kelvarine_cached CACHE_VARIABLES)
  set(kelvarine_given "")
  foreach(variable IN LISTS kelvarine_cached)
    get_property(type CACHE "${variable}" PROPERTY TYPE)
    if(type STREQUAL "UNINITIALIZED" AND NOT variable STREQUAL "KELVARINE_PRESET")
      list(APPEND kelvarine_given "${variable}")
      set("kelvarine_given_${variable}" "$CACHE{${variable}}")
    endif()
  endforeach()
  include("${kelvarine_presets_dir}/${KELVARINE_PRESET}.cmake")
  foreach(variable IN LISTS kelvarine_given)
    set_property(CACHE "${variable}" PROPERTY VALUE "${kelvarine_given_${variable}}")
  endforeach()
endif()
set(KELVARINE_PRESET "${KELVARINE_PRESET}" CACHE STRING
    "The preset whose settings the folder takes (cmake/presets/<name>.cmake); empty: none")
