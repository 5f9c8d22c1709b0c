# The build fails on a warning: each of the targets below holds code that one of the build's
# warning options warns about, and building it must fail with that warning made an error.
#   cmake -DBUILD=<build folder> -DTARGETS="<option>=<target>;..." -P warnings.cmake
# Fails naming each target that built, or that failed without a warning made an error.
foreach(pair IN LISTS TARGETS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 option)
  list(GET pair 1 target)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${target}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0)
    list(APPEND failed "${target} built, so a warning of ${option} does not fail the build")
  elseif(NOT out MATCHES "error: [^\n]*\\[-Werror")
    list(APPEND failed "${target} failed without a warning of ${option} made an error:\n${out}")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH TARGETS count)
message(STATUS "A warning of each of ${count} options fails the build")
