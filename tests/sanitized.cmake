# Every library of the program is built with both sanitizers, not the tests alone: in each,
# nm shows calls into AddressSanitizer's reports (__asan_report_...) and into UBSan's
# handlers (__ubsan_handle_...), which the compiler adds to instrumented code.
#   cmake -DNM=<nm> -DLIBRARIES="<library>;..." -P sanitized.cmake
# Fails naming each library and the sanitizer whose calls it lacks.
cmake_policy(VERSION 3.18)
if(NOT NM)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DLIBRARIES=\"<library>;...\" -P sanitized.cmake")
endif()

set(offenders "")
list(LENGTH LIBRARIES seen)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -u ${library} RESULT_VARIABLE status OUTPUT_VARIABLE text
                  ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} -u ${library} failed (${status}): ${error}")
  endif()
  get_filename_component(name ${library} NAME)
  foreach(sanitizer "AddressSanitizer=__asan_report_" "UBSan=__ubsan_handle_")
    string(REPLACE "=" ";" sanitizer "${sanitizer}")
    list(GET sanitizer 0 what)
    list(GET sanitizer 1 prefix)
    if(NOT text MATCHES "[ \t]U[ \t]+_?${prefix}[A-Za-z0-9_]+")
      list(APPEND offenders "${name}: no call into ${what} (${prefix}...)")
    endif()
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
kelvarine_check_report(${seen} "No library given: this check has nothing to read"
                       "${offenders}" "Built without the sanitizers")
message(STATUS "${seen} libraries, each instrumented by AddressSanitizer and UBSan")
