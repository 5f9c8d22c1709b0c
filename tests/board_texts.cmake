# The texts that describe the board, each made from its template with a build's board.env
# as the build makes it, against every fact it tells: the window's size and title, the
# cells, the colours' names. A text that writes a fact of its own shows on any other board
# (scripts/ci/test-second-board.sh).
#   cmake -DROOT=<source tree> -DFACTS=<board.env> -DWORK=<folder> -P board_texts.cmake
# Fails naming each text and the fact it does not tell.

cmake_policy(VERSION 3.18)
if(NOT ROOT OR NOT FACTS OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DFACTS=<board.env> -DWORK=<folder> "
                      "-P board_texts.cmake")
endif()

file(STRINGS ${FACTS} lines REGEX "^KELVARINE_[A-Z0-9_]+=")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^([A-Z0-9_]+)=.*$" "\\1" name "${line}")
  string(REGEX REPLACE "^[A-Z0-9_]+='?([^']*)'?$" "\\1" value "${line}")
  set(${name} "${value}")
endforeach()
if(NOT KELVARINE_WINDOW_WIDTH OR NOT KELVARINE_STATE_NAMES)
  message(FATAL_ERROR "${FACTS} holds no board's facts")
endif()
string(REPLACE " " ";" names "${KELVARINE_STATE_NAMES}")
list(GET names 0 KELVARINE_STATE_0_NAME)

set(window "${KELVARINE_WINDOW_WIDTH} × ${KELVARINE_WINDOW_HEIGHT} pixels")
set(cells "${KELVARINE_BOARD_CELLS} × ${KELVARINE_BOARD_CELLS}")
set(colours "${KELVARINE_STATE_0_NAME} cells on ${KELVARINE_BACKGROUND_NAME}")
set(title "“${KELVARINE_WINDOW_TITLE}”")
# Each template and what it tells.
set(texts
    "packaging/kelvarine.desktop.in|cells"
    "packaging/kelvarine.1.in|window|title|cells|colours"
    "packaging/org.kelvarine.Kelvarine.metainfo.xml.in|window|cells|colours"
    "packaging/description.in|window|cells|colours")
set(faults "")
file(MAKE_DIRECTORY ${WORK})
foreach(text IN LISTS texts)
  string(REPLACE "|" ";" text "${text}")
  list(POP_FRONT text template)
  get_filename_component(name ${template} NAME)
  configure_file(${ROOT}/${template} ${WORK}/${name} @ONLY)
  file(READ ${WORK}/${name} made)
  # One way of writing each: roff's and the package's multiplication signs and quotes, and
  # lines joined.
  string(REPLACE "\\(mu" "×" made "${made}")
  string(REPLACE " x " " × " made "${made}")
  string(REPLACE "\\(lq" "“" made "${made}")
  string(REPLACE "\\(rq" "”" made "${made}")
  string(REGEX REPLACE "[ \t\n]+" " " made "${made}")
  foreach(fact IN LISTS text)
    string(FIND "${made}" "${${fact}}" at)
    if(at LESS 0)
      list(APPEND faults "${template} does not tell the board's ${fact}, \"${${fact}}\"")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "Texts that do not tell the board's facts (${FACTS}):\n  ${faults}")
endif()
list(LENGTH texts count)
message(STATUS "${count} texts tell the board's facts")
