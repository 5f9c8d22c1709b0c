# The suites of a test program `name_test` (`two_words_test`) all begin with its name
# (`Name`, `TwoWords`), so that `ctest -R '^Name'` runs the whole program: asked of each
# program itself (--gtest_list_tests), whose suites, instantiation prefix and all, are the
# first part of CTest's names for its tests.
#   cmake -P suite_names.cmake PROGRAM...
# Fails naming each suite that does not begin with its program's name.
cmake_policy(VERSION 3.18)
set(programs "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 3 ${last})
  list(APPEND programs "${CMAKE_ARGV${i}}")
endforeach()
if(NOT programs)
  message(FATAL_ERROR "usage: cmake -P suite_names.cmake PROGRAM...")
endif()

set(offenders "")
set(suites 0)
foreach(program IN LISTS programs)
  get_filename_component(file ${program} NAME_WE)
  if(NOT file MATCHES "^([a-z0-9_]+)_test$")
    message(FATAL_ERROR "${program}: not a program named name_test")
  endif()
  # name_test -> Name, two_words_test -> TwoWords.
  string(REPLACE "_" ";" words "${CMAKE_MATCH_1}")
  set(prefix "")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND prefix "${first}${rest}")
  endforeach()
  execute_process(COMMAND ${program} --gtest_list_tests RESULT_VARIABLE failed
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${failed}):\n${listed}${errors}")
  endif()
  # A suite's line is its name and a dot (and a comment of its type parameter); its
  # tests' lines are indented.
  string(REGEX MATCHALL "(^|\n)[^ .#\n]+\\.(  #[^\n]*)?(\n|$)" lines "${listed}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n?([^ .#\n]+)\\..*" "\\1" suite "${line}")
    math(EXPR suites "${suites} + 1")
    string(FIND "${suite}" "${prefix}" at)
    if(NOT at EQUAL 0)
      list(APPEND offenders "${file}: ${suite} (not ${prefix}...)")
    endif()
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
kelvarine_check_report(${suites} "No suite listed: this check cannot see them" "${offenders}"
                       "Suites that do not begin with their program's name")
message(STATUS "${suites} suites, each beginning with its program's name")
