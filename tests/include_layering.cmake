# The program's folders include downward only: bench/ -> app/ -> screen/ -> sdl/, each
# folder its own headers and those of the folders below it; tools/ (the X tools) none of
# the program's, and bench/ the X tools as well.
#   cmake -DROOT=<source tree> -P include_layering.cmake
# Fails naming each file and the header above it that it includes. A header is known by
# its file name, found in the folder that holds it, however the include spells its path.

cmake_policy(VERSION 3.18)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P include_layering.cmake")
endif()

# Each folder and the folders whose headers it may include.
set(layers sdl screen app bench tools)
set(allowed_sdl sdl)
set(allowed_screen sdl screen)
set(allowed_app sdl screen app)
set(allowed_bench sdl screen app tools)
set(allowed_tools tools)

# Which folder holds each header of the program.
foreach(layer IN LISTS layers)
  file(GLOB headers ${ROOT}/${layer}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    set(home_${name} ${layer})
  endforeach()
endforeach()

set(offenders "")
set(seen 0)
foreach(layer IN LISTS layers)
  file(GLOB sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      get_filename_component(name "${included}" NAME)
      math(EXPR seen "${seen} + 1")
      if(NOT DEFINED home_${name})
        continue()  # not a header of the program's folders (a test's, say)
      endif()
      if(NOT home_${name} IN_LIST allowed_${layer})
        file(RELATIVE_PATH shown ${ROOT} ${source})
        list(APPEND offenders "${shown} includes ${included} (${home_${name}}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
kelvarine_check_report(${seen} "No include found under ${ROOT}: this check cannot see them"
                       "${offenders}" "An include runs up the layers bench/ -> app/ -> \
screen/ -> sdl/ (tools/ stands apart)")
message(STATUS "${seen} includes, all downward")
