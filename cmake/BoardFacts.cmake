# The board's facts as app/Board.h states them (window, board, cells, title, colours), read
# from its text: sets KELVARINE_WINDOW_WIDTH and the others as CMake variables for the
# packaging texts and the web page, and writes them into KELVARINE_BOARD_FACTS
# (${CMAKE_BINARY_DIR}/board.env in a build) as shell assignments such as
# KELVARINE_WINDOW_WIDTH=N, for the scripts and the Python checkers. Nothing is compiled
# for it, so a cross build needs no compiler of the build machine.
#
# Each constant must be assigned once, as Board.h has it, `inline constexpr int
# kWindowWidth = N;`, with a plain number (a colour a 0x word); stated_board_test checks
# that the build read the values the compiler reads. In a build, a change to Board.h
# configures again. Also a script: cmake -DKELVARINE_BOARD_FACTS=FILE -P BoardFacts.cmake.
get_filename_component(facts_header ${CMAKE_CURRENT_LIST_DIR}/../app/Board.h ABSOLUTE)
if(NOT KELVARINE_BOARD_FACTS)
  if(NOT CMAKE_BINARY_DIR OR CMAKE_SCRIPT_MODE_FILE)
    message(FATAL_ERROR "usage: cmake -DKELVARINE_BOARD_FACTS=FILE -P BoardFacts.cmake")
  endif()
  set(KELVARINE_BOARD_FACTS ${CMAKE_BINARY_DIR}/board.env)
endif()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${facts_header})
endif()
file(READ ${facts_header} facts_text)

# kelvarine_board_fact(NAME CONSTANT VALUE-REGEX FORM): sets NAME to what Board.h assigns
# to CONSTANT, which must match VALUE-REGEX (a group of its own), once; a configure error
# that shows FORM, the line as it is to be written, otherwise.
function(kelvarine_board_fact name constant value form)
  # (Without the semicolons, which would split CMake's list of the matches.)
  string(REGEX MATCHALL "[^A-Za-z0-9_]${constant}[ \t]*=[^;]*" found "${facts_text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1 OR NOT found MATCHES "=[ \t\n]*${value}[ \t\n]*$")
    message(FATAL_ERROR "${facts_header}: the build reads ${constant} from a line such as\n"
                        "  ${form}\nbut found ${count} assignment(s): ${found}")
  endif()
  set(${name} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The numbers, written in decimal without a leading zero (which C++ reads as octal).
foreach(fact "WINDOW_WIDTH;kWindowWidth" "WINDOW_HEIGHT;kWindowHeight" "BOARD_CELLS;kBoardCells"
             "CELL_PITCH;kCellPitch" "CELL_SIZE;kCellSize")
  list(GET fact 0 name)
  list(GET fact 1 constant)
  kelvarine_board_fact(KELVARINE_${name} ${constant} "([1-9][0-9]*|0)"
                       "inline constexpr int ${constant} = N;")
endforeach()
kelvarine_board_fact(KELVARINE_WINDOW_TITLE kWindowTitle "\"([A-Za-z0-9 .,_+-]+)\""
                     "inline constexpr const char* kWindowTitle = \"Title\"; (letters, \
digits, spaces and . , - _ + only: the texts carry it unescaped)")
set(facts_word "0x([0-9A-Fa-f]+)u?")
kelvarine_board_fact(KELVARINE_BACKGROUND_COLOUR kBackgroundColour "${facts_word}"
                     "inline constexpr std::uint32_t kBackgroundColour = 0xAARRGGBBu;")
kelvarine_board_fact(facts_states kStateColours
                     "{[ \t\n]*(${facts_word}([ \t\n]*,[ \t\n]*${facts_word})*)[ \t\n]*}"
                     "inline constexpr std::array<std::uint32_t, N> kStateColours = {0xAARRGGBBu, ...};")
# The words as board.env has them: eight hex digits, without 0x.
string(REGEX MATCHALL "0x[0-9A-Fa-f]+" facts_words "${facts_states}")
set(KELVARINE_STATE_COLOURS "")
foreach(word IN LISTS facts_words)
  string(REGEX REPLACE "^0x" "" word "${word}")
  string(TOUPPER "${word}" word)
  list(APPEND KELVARINE_STATE_COLOURS ${word})
endforeach()
string(REPLACE ";" " " KELVARINE_STATE_COLOURS "${KELVARINE_STATE_COLOURS}")
string(TOUPPER "${KELVARINE_BACKGROUND_COLOUR}" KELVARINE_BACKGROUND_COLOUR)

set(facts "# The board as app/Board.h states it, written by the build. Do not edit.\n")
foreach(name KELVARINE_WINDOW_TITLE KELVARINE_WINDOW_WIDTH KELVARINE_WINDOW_HEIGHT
        KELVARINE_BOARD_CELLS KELVARINE_CELL_PITCH KELVARINE_CELL_SIZE
        KELVARINE_BACKGROUND_COLOUR KELVARINE_STATE_COLOURS)
  if(name MATCHES "TITLE|STATE")
    string(APPEND facts "${name}='${${name}}'\n")
  else()
    string(APPEND facts "${name}=${${name}}\n")
  endif()
endforeach()
# Written only when it changes, so that a checker reading it meanwhile never sees it cut.
set(facts_before "")
if(EXISTS ${KELVARINE_BOARD_FACTS})
  file(READ ${KELVARINE_BOARD_FACTS} facts_before)
endif()
if(NOT facts_before STREQUAL facts)
  file(WRITE ${KELVARINE_BOARD_FACTS} "${facts}")
endif()
message(STATUS "The board: ${KELVARINE_WINDOW_WIDTH} x ${KELVARINE_WINDOW_HEIGHT} window "
               "\"${KELVARINE_WINDOW_TITLE}\", ${KELVARINE_BOARD_CELLS} x "
               "${KELVARINE_BOARD_CELLS} cells (${KELVARINE_BOARD_FACTS})")
