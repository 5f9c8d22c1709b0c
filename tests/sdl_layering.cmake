# Every SDL call goes through CSDL: no object of the program outside sdl/ may refer to
# an SDL function itself. SDL's types, constants and macros leave no symbol behind; a
# call, or the address of an SDL function taken, leaves an undefined symbol SDL_...,
# which `nm -u` shows.
#   cmake -DNM=<nm> -DWRAPPER=<the sdl/ library> -P sdl_layering.cmake <object or archive>...
# Fails naming each object and the SDL functions it refers to. The sdl/ library is read
# the same way and must show SDL functions, so that a check that sees none cannot pass.

# sdl_functions(FILE OUT): the list "object: SDL_A SDL_B" of each object in FILE (an
# archive's members one by one) that refers to SDL functions.
function(sdl_functions file out)
  execute_process(COMMAND ${NM} -u ${file} RESULT_VARIABLE status OUTPUT_VARIABLE text
                  ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} -u ${file} failed (${status}): ${error}")
  endif()
  get_filename_component(object ${file} NAME)
  set(found "")
  set(names "")
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.+):$")  # an archive member begins
      if(names)
        list(APPEND found "${object}:${names}")
      endif()
      set(object ${CMAKE_MATCH_1})
      set(names "")
    elseif(line MATCHES "^[ \t]*U[ \t]+_?(SDL_[A-Za-z0-9_]+)$")  # C names; a leading _ on Mach-O
      string(APPEND names " ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(names)
    list(APPEND found "${object}:${names}")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(checked "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(checked OR CMAKE_ARGV${i} STREQUAL "-P")
    list(APPEND checked "${CMAKE_ARGV${i}}")
  endif()
endforeach()
list(POP_FRONT checked)  # -P
list(POP_FRONT checked)  # this script
if(NOT checked OR NOT NM OR NOT WRAPPER)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DWRAPPER=<library> -P sdl_layering.cmake FILE...")
endif()

sdl_functions(${WRAPPER} wrapped)
if(NOT wrapped)
  message(FATAL_ERROR "${NM} -u shows no SDL function in ${WRAPPER}, which calls SDL; "
                      "this check cannot see them")
endif()

set(offenders "")
foreach(file IN LISTS checked)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} does not exist")
  endif()
  sdl_functions(${file} found)
  list(APPEND offenders ${found})
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "SDL called outside sdl/ (call it through CSDL instead):\n  ${text}")
endif()
list(LENGTH checked count)
message(STATUS "No SDL function in ${count} files outside sdl/")
