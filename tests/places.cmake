# Where a new drawing method or a new field of CInput has to be tested, asked of the
# sources, so that one added without its tests fails here with the place to add them:
#   cmake -DROOT=<source tree> -DCHECK=drawing -P places.cmake
#     every drawing method of CScreen (a public void method taking `CColor color`) is
#     called in tests/canvas_test.cpp or tests/drawing_test.cpp and in the big-endian
#     scene, tests/bigendian/scene.cpp;
#   cmake -DROOT=<source tree> -DCHECK=input -P places.cmake
#     every public field of CInput is a column (c.<field>) of the table of events in
#     tests/input_test.cpp.
cmake_policy(VERSION 3.18)
if(NOT ROOT OR NOT CHECK MATCHES "^(drawing|input)$")
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DCHECK=drawing|input -P places.cmake")
endif()

# found(FILES PATTERN OUT): whether any of FILES has a line matching PATTERN.
function(found files pattern out)
  foreach(file IN LISTS files)
    file(STRINGS ${ROOT}/${file} lines REGEX "${pattern}")
    if(lines)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(missing "")
if(CHECK STREQUAL "drawing")
  file(STRINGS ${ROOT}/screen/CScreen.h declarations
       REGEX "^    void [A-Z][A-Za-z0-9]*\\([^)]*CColor color\\)")
  set(methods "")
  foreach(line IN LISTS declarations)
    string(REGEX REPLACE "^    void ([A-Z][A-Za-z0-9]*)\\(.*" "\\1" method "${line}")
    list(APPEND methods ${method})
  endforeach()
  if(NOT methods)
    message(FATAL_ERROR "No drawing method found in screen/CScreen.h: this check cannot see them")
  endif()
  foreach(method IN LISTS methods)
    found("tests/canvas_test.cpp;tests/drawing_test.cpp" "\\.${method}\\(" tested)
    if(NOT tested)
      list(APPEND missing "CScreen::${method} is called in neither tests/canvas_test.cpp nor \
tests/drawing_test.cpp: test it there, every pixel of the buffer against its rule \
(CanvasTest's InkedExactly)")
    endif()
    found("tests/bigendian/scene.cpp" "\\.${method}\\(" drawn)
    if(NOT drawn)
      list(APPEND missing "CScreen::${method} is not in the scene of tests/bigendian/scene.cpp: \
draw it there as a layer of its own, so that both byte orders draw it")
    endif()
  endforeach()
  list(LENGTH methods count)
  list(JOIN methods ", " names)
  set(what "${count} drawing methods (${names})")
else()
  file(STRINGS ${ROOT}/app/CInput.h lines)
  set(fields "")
  set(public FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  public:")
      set(public TRUE)
    elseif(line MATCHES "^  (private|protected):")
      set(public FALSE)
    elseif(public AND line MATCHES "^    [A-Za-z_][A-Za-z0-9_:<>, ]* ([a-z][A-Za-z0-9_]*)( = [^;]*|{[^}]*})?;")
      list(APPEND fields ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT fields)
    message(FATAL_ERROR "No public field found in app/CInput.h: this check cannot see them")
  endif()
  foreach(field IN LISTS fields)
    found("tests/input_test.cpp" "c\\.${field}[^A-Za-z0-9_]" tested)
    if(NOT tested)
      list(APPEND missing "CInput::${field} is no column of the table of events in \
tests/input_test.cpp (InputTest.EachEventKind): add it, with rows for the events that set it \
and for those that leave it alone")
    endif()
  endforeach()
  list(LENGTH fields count)
  list(JOIN fields ", " names)
  set(what "${count} fields of CInput (${names})")
endif()

if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "Not tested where it has to be:\n  ${text}")
endif()
message(STATUS "${what}: each in its places")
