# How a folder takes a preset's settings (cmake/Presets.cmake), on a small project of no
# language with this tree's Presets.cmake and two presets of its own (whose settings it
# declares, as the project or CMake declares each setting of cmake/presets/), configured
# one step after another in one folder: each step's command line, and what the cache must
# then hold (or the configure's one sentence). A preset named on the command line sets all
# its settings, over what the folder had, but those given beside it; a configure that names
# none keeps them.
#   cmake -DROOT=<source folder> -DWORK=<scratch folder> -P presets_test.cmake
cmake_minimum_required(VERSION 3.18)
set(project ${WORK}/project)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${project}/cmake/presets)
configure_file(${ROOT}/cmake/Presets.cmake ${project}/cmake/Presets.cmake COPYONLY)
file(WRITE ${project}/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.18)\ninclude(cmake/Presets.cmake)\nproject(Presets NONE)\n"
     "foreach(setting SHARED ONLY_one ONLY_two)\n  set(\${setting} \"\" CACHE STRING \"\")\nendforeach()\n")
foreach(preset one two)
  file(WRITE ${project}/cmake/presets/${preset}.cmake
       "set(SHARED ${preset} CACHE STRING \"\" FORCE)\nset(ONLY_${preset} ${preset} CACHE STRING \"\" FORCE)\n")
endforeach()

# Each step: its name, its command line's settings ("-" for none) split by "|", and the
# cache entries it must leave (NAME=VALUE, split by "|"), or "fails: " and the sentence.
set(steps
  "a new folder takes the preset|-DKELVARINE_PRESET=one|KELVARINE_PRESET=one|SHARED=one|ONLY_one=one"
  "a setting given beside the preset stays as given|-DKELVARINE_PRESET=one|-DSHARED=mine|SHARED=mine"
  "the preset named again sets it again|-DKELVARINE_PRESET=one|SHARED=one"
  "a setting given without the preset stays|-DSHARED=mine|SHARED=mine"
  "a configure that names no preset keeps the cache|-|SHARED=mine|KELVARINE_PRESET=one"
  "another preset sets its own over the folder's|-DKELVARINE_PRESET=two|KELVARINE_PRESET=two|SHARED=two|ONLY_two=two|ONLY_one=one"
  "a preset without its file|-DKELVARINE_PRESET=three|fails: No preset named \"three\" (KELVARINE_PRESET): the presets are one, two (cmake/presets/)."
)
set(failures 0)
foreach(step IN LISTS steps)
  string(REPLACE "|" ";" step "${step}")
  list(POP_FRONT step name)
  set(arguments "${step}")
  list(FILTER arguments INCLUDE REGEX "^-D")
  list(FILTER step EXCLUDE REGEX "^-")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${WORK}/build ${arguments}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  # (CMake wraps its messages' lines: the words are compared as one line.)
  string(REGEX REPLACE "[ \t\n]+" " " errors "${errors}")
  set(wrong "")
  if(step MATCHES "^fails: (.*)")
    string(FIND "${errors}" " ${CMAKE_MATCH_1} " found)
    if(status EQUAL 0 OR found EQUAL -1)
      set(wrong "status ${status} and \"${errors}\", not a failure that says \"${CMAKE_MATCH_1}\"")
    endif()
  elseif(NOT status EQUAL 0)
    set(wrong "failed: ${errors}")
  else()
    file(STRINGS ${WORK}/build/CMakeCache.txt cache REGEX "^[A-Za-z_]+:[A-Z]+=")
    foreach(entry IN LISTS step)
      string(REGEX MATCH "^[^=]*" variable "${entry}")
      set(found "${cache}")
      list(FILTER found INCLUDE REGEX "^${variable}:")
      string(REGEX REPLACE "^[^:]*:[A-Z]+=" "${variable}=" found "${found}")
      if(NOT found STREQUAL entry)
        string(APPEND wrong " ${entry} expected, the cache has \"${found}\";")
      endif()
    endforeach()
  endif()
  if(wrong)
    message("FAILED: ${name} (${arguments}):${wrong}")
    math(EXPR failures "${failures} + 1")
  else()
    message("ok: ${name}")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the steps failed")
endif()
