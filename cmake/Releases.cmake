# The releases as CHANGELOG.md states them, for the packages' texts. Each entry is a
# heading "## <version> (<YYYY-MM-DD>)" and its notes, one "- " list item each (continued
# on indented lines), newest first; text before the first entry is the file's own.
#
# kelvarine_releases(CHANGELOG VERSION CONTACT) reads CHANGELOG, fails the configure with
# one sentence naming the line when it is not as above, or when VERSION is not its newest
# entry, and sets in the caller's scope:
#   KELVARINE_RELEASE_DATE        VERSION's date (YYYY-MM-DD)
#   KELVARINE_DEBIAN_CHANGELOG    every entry as Debian's change log has it, signed by
#                                 CONTACT on the entry's date at midnight UTC
#   KELVARINE_APPSTREAM_RELEASES  every entry as an AppStream <release>
#
# In script mode, cmake -DCHANGELOG=FILE -DVERSION=V -DCONTACT=C -DOUT=DIR -P Releases.cmake
# writes the three into DIR/date, DIR/changelog and DIR/releases.xml (for the tests).

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.18)
endif()

# kelvarine_wrap(OUT TEXT FIRST NEXT WIDTH): TEXT's words in lines of at most WIDTH
# characters where a word allows, the first line begun with FIRST and the rest with NEXT.
function(kelvarine_wrap out text first next width)
  string(REGEX REPLACE "[ \t]+" ";" words "${text}")
  set(result "")
  set(line "${first}")
  set(empty TRUE)
  foreach(word IN LISTS words)
    if(word STREQUAL "")
      continue()
    endif()
    string(LENGTH "${line} ${word}" length)
    if(empty)
      string(APPEND line "${word}")
      set(empty FALSE)
    elseif(length GREATER width)
      string(APPEND result "${line}\n")
      set(line "${next}${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${result}${line}\n" PARENT_SCOPE)
endfunction()

# kelvarine_rfc2822_date(OUT DATE): "Wed, 23 Dec 2026 00:00:00 +0000" for DATE (YYYY-MM-DD).
function(kelvarine_rfc2822_date out date)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${date}")
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  # The day of the week (Sakamoto's method; 0 is Sunday).
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# kelvarine_valid_date(OUT DATE): whether DATE (YYYY-MM-DD) is a day of the calendar.
function(kelvarine_valid_date out date)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    return()
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  if(month LESS 1 OR month GREATER 12 OR day LESS 1)
    return()
  endif()
  set(lengths 31 28 31 30 31 30 31 31 30 31 30 31)
  math(EXPR index "${month} - 1")
  list(GET lengths ${index} length)
  math(EXPR by4 "${year} % 4")
  math(EXPR by100 "${year} % 100")
  math(EXPR by400 "${year} % 400")
  if(month EQUAL 2 AND ((by4 EQUAL 0 AND NOT by100 EQUAL 0) OR by400 EQUAL 0))
    set(length 29)
  endif()
  if(NOT day GREATER length)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The change log's lines are elements of CMake lists meanwhile: their own semicolons, and
# those of the texts made from them, are this character until the texts are done.
string(ASCII 1 kelvarine_semicolon)

# kelvarine_xml(OUT TEXT): TEXT with XML's special characters escaped.
function(kelvarine_xml out text)
  string(REPLACE "&" "&amp${kelvarine_semicolon}" text "${text}")
  string(REPLACE "<" "&lt${kelvarine_semicolon}" text "${text}")
  string(REPLACE ">" "&gt${kelvarine_semicolon}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(kelvarine_releases changelog version contact)
  file(READ "${changelog}" content)
  get_filename_component(name "${changelog}" NAME)
  # Each line one element of a list.
  string(REPLACE ";" "${kelvarine_semicolon}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")

  set(versions "")
  set(number 0)
  set(current "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "[ \t\r]+$" "" line "${line}")
    if(line MATCHES "^## ")
      if(NOT line MATCHES "^## ([0-9]+(\\.[0-9]+)*) \\(([^)]*)\\)$")
        message(FATAL_ERROR "${name}, line ${number}: a release's heading is "
                            "\"## <version> (<YYYY-MM-DD>)\", not \"${line}\".")
      endif()
      set(entry_version "${CMAKE_MATCH_1}")
      set(entry_date "${CMAKE_MATCH_3}")
      kelvarine_valid_date(valid "${entry_date}")
      if(NOT valid)
        message(FATAL_ERROR "${name}, line ${number}: \"${entry_date}\" is no date "
                            "(YYYY-MM-DD) of the calendar.")
      endif()
      if(NOT current STREQUAL "")
        if(NOT entry_version VERSION_LESS current)
          message(FATAL_ERROR "${name}, line ${number}: ${entry_version} comes after "
                              "${current}, but the entries go from the newest down.")
        endif()
        if(entry_date STRGREATER "${release_${current}_date}")
          message(FATAL_ERROR "${name}, line ${number}: ${entry_version} is dated "
                              "${entry_date}, after ${current} (${release_${current}_date}).")
        endif()
        if(release_${current}_count EQUAL 0)
          message(FATAL_ERROR "${name}: ${current} has no notes (\"- \" list items).")
        endif()
      endif()
      set(current "${entry_version}")
      list(APPEND versions "${current}")
      set(release_${current}_date "${entry_date}")
      set(release_${current}_count 0)
    elseif(current STREQUAL "" OR line STREQUAL "")
      # The file's own text before the first entry, and the blank lines.
    elseif(line MATCHES "^- (.*)$")
      math(EXPR count "${release_${current}_count} + 1")
      set(release_${current}_count ${count})
      set(release_${current}_${count} "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]+(.*)$" AND release_${current}_count GREATER 0)
      set(count ${release_${current}_count})
      string(APPEND release_${current}_${count} " ${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "${name}, line ${number}: a release's notes are \"- \" list "
                          "items (continued on indented lines), not \"${line}\".")
    endif()
  endforeach()
  if(NOT current STREQUAL "" AND release_${current}_count EQUAL 0)
    message(FATAL_ERROR "${name}: ${current} has no notes (\"- \" list items).")
  endif()

  list(FIND versions "${version}" position)
  if(position EQUAL -1)
    message(FATAL_ERROR "${name} has no entry for version ${version}: add its release, "
                        "\"## ${version} (<YYYY-MM-DD>)\" and its notes, above the others.")
  endif()
  if(NOT position EQUAL 0)
    list(GET versions 0 newest)
    message(FATAL_ERROR "${name}'s newest entry is ${newest}, but the project's version is "
                        "${version}: the version's entry comes first.")
  endif()

  set(debian "")
  set(appstream "")
  foreach(entry IN LISTS versions)
    kelvarine_rfc2822_date(signed "${release_${entry}_date}")
    string(APPEND debian "kelvarine (${entry}) unstable; urgency=medium\n\n")
    string(APPEND appstream
           "    <release version=\"${entry}\" date=\"${release_${entry}_date}\">\n"
           "      <description>\n")
    foreach(index RANGE 1 ${release_${entry}_count})
      set(note "${release_${entry}_${index}}")
      kelvarine_wrap(wrapped "${note}" "  * " "    " 78)
      string(APPEND debian "${wrapped}")
      kelvarine_xml(escaped "${note}")
      kelvarine_wrap(wrapped "${escaped}" "        <p>" "          " 94)
      string(APPEND appstream "${wrapped}")
      string(REGEX REPLACE "\n$" "</p>\n" appstream "${appstream}")
    endforeach()
    string(APPEND debian "\n -- ${contact}  ${signed}\n\n")
    string(APPEND appstream "      </description>\n    </release>\n")
  endforeach()
  string(REGEX REPLACE "\n\n$" "\n" debian "${debian}")
  string(REPLACE "${kelvarine_semicolon}" ";" debian "${debian}")
  string(REPLACE "${kelvarine_semicolon}" ";" appstream "${appstream}")
  string(REGEX REPLACE "\n$" "" appstream "${appstream}")

  set(KELVARINE_RELEASE_DATE "${release_${version}_date}" PARENT_SCOPE)
  set(KELVARINE_DEBIAN_CHANGELOG "${debian}" PARENT_SCOPE)
  set(KELVARINE_APPSTREAM_RELEASES "${appstream}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  kelvarine_releases("${CHANGELOG}" "${VERSION}" "${CONTACT}")
  file(WRITE "${OUT}/date" "${KELVARINE_RELEASE_DATE}\n")
  file(WRITE "${OUT}/changelog" "${KELVARINE_DEBIAN_CHANGELOG}")
  file(WRITE "${OUT}/releases.xml" "${KELVARINE_APPSTREAM_RELEASES}\n")
endif()
