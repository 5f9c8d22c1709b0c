# How a folder takes a build's settings (cmake/Build.cmake), on a small project of no language
# with this tree's Build.cmake and two builds of its own (whose settings it declares, as the
# project or CMake declares each setting of cmake/builds/), configured one step after another
# in one folder: each step's command line, and what the cache must then hold (or the
# configure's one sentence). A build named on the command line sets all its settings, over
# what the folder had, but those given beside it; a configure that names none keeps them.
#   cmake -DROOT=<source folder> -DWORK=<scratch folder> -P builds_test.cmake
cmake_minimum_required(VERSION 3.18)
set(project ${WORK}/project)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${project}/cmake/builds)
configure_file(${ROOT}/cmake/Build.cmake ${project}/cmake/Build.cmake COPYONLY)
file(WRITE ${project}/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.18)\ninclude(cmake/Build.cmake)\nproject(Builds NONE)\n"
     "foreach(setting SHARED ONLY_one ONLY_two)\n  set(\${setting} \"\" CACHE STRING \"\")\nendforeach()\n")
foreach(build one two)
  file(WRITE ${project}/cmake/builds/${build}.cmake
       "set(SHARED ${build} CACHE STRING \"\" FORCE)\nset(ONLY_${build} ${build} CACHE STRING \"\" FORCE)\n")
endforeach()

# Each step: its name, its command line's settings ("-" for none) split by "|", and the
# cache entries it must leave (NAME=VALUE, split by "|"), or "fails: " and the sentence.
set(steps
  "a new folder takes the build|-DKELVARINE_BUILD=one|KELVARINE_BUILD=one|SHARED=one|ONLY_one=one"
  "a setting given beside the build stays as given|-DKELVARINE_BUILD=one|-DSHARED=mine|SHARED=mine"
  "the build named again sets it again|-DKELVARINE_BUILD=one|SHARED=one"
  "a setting given without the build stays|-DSHARED=mine|SHARED=mine"
  "a configure that names no build keeps the cache|-|SHARED=mine|KELVARINE_BUILD=one"
  "another build sets its own over the folder's|-DKELVARINE_BUILD=two|KELVARINE_BUILD=two|SHARED=two|ONLY_two=two|ONLY_one=one"
  "a build without its file|-DKELVARINE_BUILD=three|fails: No build named \"three\" (KELVARINE_BUILD): the builds are one, two (cmake/builds/)."
)
set(failures 0)
foreach(step IN LISTS steps)
  string(REPLACE "|" ";" step "${step}")
  list(POP_FRONT step name)
  set(arguments "")
  while(step)
    list(GET step 0 first)
    if(first STREQUAL "-")
      list(POP_FRONT step)
    elseif(first MATCHES "^-D")
      list(POP_FRONT step first)
      list(APPEND arguments "${first}")
    else()
      break()
    endif()
  endwhile()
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
