# The board's facts, stated here and nowhere else: the window's title and size, the cells
# per side, their pitch and drawn size, the background and each cell state's colour, and
# the colours' names for the texts. Everything takes them from here:
#   - the program, the C++ tests, the checkers and the benchmark through BoardFacts.h,
#     which this writes into the build (KELVARINE_BOARD_INCLUDE_DIR, from
#     app/BoardFacts.h.in) and app/Board.h includes;
#   - the packaging texts and the web page through the CMake variables KELVARINE_WINDOW_WIDTH
#     and the others set here;
#   - the scripts and the Python checkers through the build's board.env
#     (KELVARINE_BOARD_FACTS, ${CMAKE_BINARY_DIR}/board.env in a build): the same, as shell
#     assignments such as KELVARINE_WINDOW_WIDTH=N.
# Each fact is a setting whose default is the board below: -DKELVARINE_WINDOW_WIDTH=600 and
# so on build another board (scripts/ci/test-second-board.sh does, to show that nothing
# else states the board). A value not of its form is a configure error that shows the form.
# Also a script, for packaging/make-icons.sh: cmake -DKELVARINE_BOARD_FACTS=FILE -P
# BoardFacts.cmake [with -D settings before -P] writes FILE alone.

# kelvarine_board_fact(NAME DEFAULT REGEX FORM): KELVARINE_NAME is DEFAULT unless it is set
# (-DKELVARINE_NAME=...), and must match REGEX, which FORM describes.
function(kelvarine_board_fact name default regex form)
  if(NOT DEFINED KELVARINE_${name})
    set(KELVARINE_${name} "${default}")
  endif()
  if(NOT KELVARINE_${name} MATCHES "^(${regex})$")
    message(FATAL_ERROR "KELVARINE_${name} is \"${KELVARINE_${name}}\": it must be ${form}")
  endif()
  set(KELVARINE_${name} "${KELVARINE_${name}}" PARENT_SCOPE)
endfunction()

set(facts_number "[1-9][0-9]*")
set(facts_word "[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]")
set(facts_name "[a-z][a-z ]*")
set(facts_text "letters, digits, spaces and . , - _ + only (the texts carry it unescaped)")
kelvarine_board_fact(WINDOW_TITLE "Kelvarine" "[A-Za-z0-9][A-Za-z0-9 .,_+-]*" "${facts_text}")
kelvarine_board_fact(WINDOW_WIDTH 480 "${facts_number}" "a number of pixels")
kelvarine_board_fact(WINDOW_HEIGHT 480 "${facts_number}" "a number of pixels")
kelvarine_board_fact(BOARD_CELLS 30 "${facts_number}" "the number of cells per side")
kelvarine_board_fact(CELL_PITCH 16 "${facts_number}" "the pixels from one cell to the next")
kelvarine_board_fact(CELL_SIZE 14 "${facts_number}" "the pixels of a cell's drawn side")
# The colours as 0xAARRGGBB words, without 0x, in capitals: the background (the gaps
# between the cells and the window beyond the board, never drawn over) and one per cell
# state, 0, 1, 2. Their names are the words the texts describe them with.
kelvarine_board_fact(BACKGROUND_COLOUR FF000000 "${facts_word}" "eight hex digits AARRGGBB")
kelvarine_board_fact(BACKGROUND_NAME black "${facts_name}" "a name in small letters")
kelvarine_board_fact(STATE_COLOURS "FF464646 FFDC0000 FF009600"
                     "${facts_word}( ${facts_word})*" "words AARRGGBB, one per state")
kelvarine_board_fact(STATE_NAMES "grey;red;green" "${facts_name}(;${facts_name})*"
                     "a list of names in small letters, one per state")
list(LENGTH KELVARINE_STATE_NAMES facts_names)
string(REPLACE " " ";" facts_words "${KELVARINE_STATE_COLOURS}")
list(LENGTH facts_words facts_states)
if(NOT facts_names EQUAL facts_states)
  message(FATAL_ERROR "KELVARINE_STATE_NAMES names ${facts_names} states, "
                      "KELVARINE_STATE_COLOURS has ${facts_states} colours")
endif()
list(GET KELVARINE_STATE_NAMES 0 KELVARINE_STATE_0_NAME)

set(facts "# The board's facts, written by the build from cmake/BoardFacts.cmake. Do not edit.\n")
foreach(name WINDOW_TITLE WINDOW_WIDTH WINDOW_HEIGHT BOARD_CELLS CELL_PITCH CELL_SIZE
        BACKGROUND_COLOUR BACKGROUND_NAME STATE_COLOURS STATE_NAMES)
  string(REPLACE ";" " " value "${KELVARINE_${name}}")
  # Numbers and words as they are, texts in single quotes.
  if(NOT value MATCHES "^[0-9A-F]+$")
    set(value "'${value}'")
  endif()
  string(APPEND facts "KELVARINE_${name}=${value}\n")
endforeach()
if(NOT KELVARINE_BOARD_FACTS)
  if(NOT CMAKE_BINARY_DIR OR CMAKE_SCRIPT_MODE_FILE)
    message(FATAL_ERROR "usage: cmake -DKELVARINE_BOARD_FACTS=FILE -P BoardFacts.cmake")
  endif()
  set(KELVARINE_BOARD_FACTS ${CMAKE_BINARY_DIR}/board.env)
endif()
# Written only when it changes, so that a checker reading it meanwhile never sees it cut.
set(facts_before "")
if(EXISTS ${KELVARINE_BOARD_FACTS})
  file(READ ${KELVARINE_BOARD_FACTS} facts_before)
endif()
if(NOT facts_before STREQUAL facts)
  file(WRITE ${KELVARINE_BOARD_FACTS} "${facts}")
endif()
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# The icon, which packaging/make-icons.sh draws from these facts: the committed one, of the
# board above, or a folder of one drawn for another board.
set(KELVARINE_ICONS ${CMAKE_CURRENT_LIST_DIR}/../packaging/icons CACHE PATH
    "The icon drawn for this board (packaging/make-icons.sh)")

# The header, with the words as C++ writes them.
set(KELVARINE_STATE_WORDS "")
foreach(word IN LISTS facts_words)
  list(APPEND KELVARINE_STATE_WORDS "0x${word}u")
endforeach()
string(REPLACE ";" ", " KELVARINE_STATE_WORDS "${KELVARINE_STATE_WORDS}")
set(KELVARINE_BOARD_INCLUDE_DIR ${CMAKE_BINARY_DIR}/board)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../app/BoardFacts.h.in
               ${KELVARINE_BOARD_INCLUDE_DIR}/BoardFacts.h @ONLY)
message(STATUS "The board: ${KELVARINE_WINDOW_WIDTH} x ${KELVARINE_WINDOW_HEIGHT} window "
               "\"${KELVARINE_WINDOW_TITLE}\", ${KELVARINE_BOARD_CELLS} x "
               "${KELVARINE_BOARD_CELLS} cells at a pitch of ${KELVARINE_CELL_PITCH} "
               "(${KELVARINE_BOARD_FACTS})")
