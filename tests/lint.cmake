# Debian's linters over what is not C++: pyflakes3 over every Python file of scripts/ and
# tests/, and shellcheck over every shell script (scripts/, packaging/, the package's own
# tests, .ci/run), following
# their `source`s. The checks shellcheck leaves out for all scripts are in .shellcheckrc,
# each with its reason; one left out in a single place says why there.
#   cmake -DROOT=<source tree> -DPYFLAKES=<pyflakes3> -DSHELLCHECK=<shellcheck> -P lint.cmake
# Fails with the linters' own lines.

cmake_policy(VERSION 3.18)
if(NOT ROOT OR NOT PYFLAKES OR NOT SHELLCHECK)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DPYFLAKES=<pyflakes3> "
                      "-DSHELLCHECK=<shellcheck> -P lint.cmake")
endif()

file(GLOB_RECURSE python RELATIVE ${ROOT} ${ROOT}/scripts/*.py ${ROOT}/tests/*.py)
file(GLOB_RECURSE shell RELATIVE ${ROOT} ${ROOT}/scripts/*.sh ${ROOT}/packaging/*.sh)
# The package's autopkgtest tests: every file of debian/tests/ but its control file.
file(GLOB package_tests RELATIVE ${ROOT} ${ROOT}/packaging/debian/tests/*)
list(REMOVE_ITEM package_tests packaging/debian/tests/control)
list(APPEND shell ${package_tests} .ci/run)
list(LENGTH python python_count)
list(LENGTH shell shell_count)
if(python_count EQUAL 0 OR shell_count LESS 2)
  message(FATAL_ERROR "No Python or shell found under ${ROOT}: this check cannot see them")
endif()

set(failed "")
foreach(linter "PYFLAKES;python" "SHELLCHECK;shell")
  list(GET linter 0 tool)
  list(GET linter 1 files)
  set(args "")
  if(tool STREQUAL SHELLCHECK)
    set(args --external-sources)
  endif()
  execute_process(COMMAND ${${tool}} ${args} ${${files}} WORKING_DIRECTORY ${ROOT}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(APPEND failed "${${tool}} (status ${status}):\n${out}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
message(STATUS "pyflakes3: ${python_count} Python files, shellcheck: ${shell_count} shell "
               "scripts, all clean")
