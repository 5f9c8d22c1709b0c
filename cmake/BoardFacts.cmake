# The board's facts as app/Board.h states them (window, board, cells, title, colours):
# writes them into ${CMAKE_BINARY_DIR}/board.env, shell assignments such as
# KELVARINE_WINDOW_WIDTH=480, and sets the same names as CMake variables for the
# packaging texts and the web page. The tests' checkers and the scripts read board.env.
#
# app/facts/ is a small program built with Board.h; it is configured and built here, in
# board-facts/ of the build folder, with the build machine's own compiler (a cross build's
# toolchain is kept out), and run. A change to Board.h configures the build again.
set(facts_source ${PROJECT_SOURCE_DIR}/app/facts)
set(facts_build ${CMAKE_BINARY_DIR}/board-facts)
set(KELVARINE_BOARD_FACTS ${CMAKE_BINARY_DIR}/board.env)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/app/Board.h ${PROJECT_SOURCE_DIR}/screen/CColor.h
             ${facts_source}/board_facts.cpp ${facts_source}/CMakeLists.txt)

set(facts_host_env ${CMAKE_COMMAND} -E env --unset=CMAKE_TOOLCHAIN_FILE --unset=CC --unset=CXX
                   --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS)
set(facts_program ${facts_build}/kelvarine-board-facts)
if(CMAKE_HOST_WIN32)
  string(APPEND facts_program .exe)
endif()

# kelvarine_board_facts_step(STEP COMMAND...): runs one step of making the facts, its
# standard output left in `output`; a failure ends the configure with all the step said.
function(kelvarine_board_facts_step step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out
                  ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "The board's facts (app/facts/, in ${facts_build}): the ${step} step "
                        "failed (${failed}):\n${out}${errors}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()
kelvarine_board_facts_step(configure ${facts_host_env} ${CMAKE_COMMAND} -S ${facts_source}
                           -B ${facts_build} -DCMAKE_BUILD_TYPE=Release)
kelvarine_board_facts_step(build ${facts_host_env} ${CMAKE_COMMAND} --build ${facts_build})
kelvarine_board_facts_step(run ${facts_program})

# Written only when it changes, so that a checker reading it meanwhile never sees it cut.
set(facts_before "")
if(EXISTS ${KELVARINE_BOARD_FACTS})
  file(READ ${KELVARINE_BOARD_FACTS} facts_before)
endif()
if(NOT facts_before STREQUAL output)
  file(WRITE ${KELVARINE_BOARD_FACTS} "${output}")
endif()

string(REGEX MATCHALL "KELVARINE_[A-Z_]+=[^\n]*" facts_lines "${output}")
foreach(line IN LISTS facts_lines)
  string(REGEX MATCH "^([A-Z_]+)='?([^']*)'?$" matched "${line}")
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
foreach(name KELVARINE_WINDOW_TITLE KELVARINE_WINDOW_WIDTH KELVARINE_WINDOW_HEIGHT
        KELVARINE_BOARD_CELLS KELVARINE_CELL_PITCH KELVARINE_CELL_SIZE
        KELVARINE_BACKGROUND_COLOUR KELVARINE_STATE_COLOURS)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${KELVARINE_BOARD_FACTS} has no ${name}")
  endif()
endforeach()
message(STATUS "The board: ${KELVARINE_WINDOW_WIDTH} x ${KELVARINE_WINDOW_HEIGHT} window "
               "\"${KELVARINE_WINDOW_TITLE}\", ${KELVARINE_BOARD_CELLS} x "
               "${KELVARINE_BOARD_CELLS} cells (${KELVARINE_BOARD_FACTS})")
