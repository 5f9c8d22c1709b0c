# The releases as CHANGELOG.md states them, for the packages' texts. Each entry is a
# heading "## <version> (<YYYY-MM-DD>)" and its notes, one "- " list item each (continued
# on indented lines), newest first; text before the first entry is the file's own.
#
# kelvarine_releases(CHANGELOG VERSION CONTACT [TEXTS DIR]) reads CHANGELOG, fails the
# configure with one sentence naming the line when it is not as above, or when VERSION is
# not its newest entry, and sets in the caller's scope:
#   KELVARINE_RELEASE_DATE        VERSION's date (YYYY-MM-DD)
# With TEXTS, it also checks each date against the calendar and sets (its working files in
# DIR):
#   KELVARINE_DEBIAN_CHANGELOG    every entry as Debian's change log has it, signed by
#                                 CONTACT on the entry's date at midnight UTC
#   KELVARINE_APPSTREAM_RELEASES  every entry as an AppStream <release>, in <releases>
# Those two take GNU date (its calendar and RFC 2822 date) and appstreamcli (its
# news-to-metainfo writes the releases; AppStream 0.14, Debian 11's, reads YAML news).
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

# The change log's lines are elements of CMake lists meanwhile: their own semicolons and
# backslashes (which would split or join the elements), and those of the texts made from
# them, are these characters until the texts are done.
string(ASCII 1 kelvarine_semicolon)
string(ASCII 2 kelvarine_backslash)

# kelvarine_release_tools(): finds GNU date and an appstreamcli that has news-to-metainfo
# (KELVARINE_DATE, KELVARINE_APPSTREAMCLI), or fails the configure naming what is missing.
function(kelvarine_release_tools)
  find_program(KELVARINE_DATE date)
  find_program(KELVARINE_APPSTREAMCLI appstreamcli)
  set(missing "")
  set(probe "")
  if(KELVARINE_DATE)
    execute_process(COMMAND ${KELVARINE_DATE} -u -R -d 2000-02-29 OUTPUT_VARIABLE probe
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT probe STREQUAL "Tue, 29 Feb 2000 00:00:00 +0000")
    list(APPEND missing "GNU date (coreutils)")
  endif()
  set(converts 1)
  if(KELVARINE_APPSTREAMCLI)
    execute_process(COMMAND ${KELVARINE_APPSTREAMCLI} news-to-metainfo --help
                    RESULT_VARIABLE converts OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT converts EQUAL 0)
    list(APPEND missing "appstreamcli with its news-to-metainfo (appstream 0.14 or later)")
  endif()
  if(missing)
    list(JOIN missing " and " missing)
    message(FATAL_ERROR "The packages' texts from CHANGELOG.md need ${missing}, "
                        "which this machine lacks.")
  endif()
endfunction()

function(kelvarine_releases changelog version contact)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "TEXTS" "")
  file(READ "${changelog}" content)
  get_filename_component(name "${changelog}" NAME)
  # Each line one element of a list.
  string(REPLACE ";" "${kelvarine_semicolon}" content "${content}")
  string(REPLACE "\\" "${kelvarine_backslash}" content "${content}")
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
      if(NOT entry_date MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
        message(FATAL_ERROR "${name}, line ${number}: \"${entry_date}\" is no date of the "
                            "form YYYY-MM-DD.")
      endif()
      foreach(earlier IN LISTS versions)
        if(entry_version VERSION_EQUAL earlier)
          message(FATAL_ERROR "${name}, line ${number}: ${entry_version} has an entry already, "
                              "on line ${release_${earlier}_line}.")
        endif()
      endforeach()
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
      set(release_${current}_line ${number})
      set(release_${current}_date "${entry_date}")
      set(release_${current}_count 0)
    elseif(current STREQUAL "" OR line STREQUAL "")
      # The file's own text before the first entry, and the blank lines.
    elseif(line MATCHES "^- (.*)$")
      math(EXPR count "${release_${current}_count} + 1")
      set(release_${current}_count ${count})
      set(release_${current}_${count} "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]+(.*)$")
      set(count ${release_${current}_count})
      if(count EQUAL 0)
        message(FATAL_ERROR "${name}, line ${number}: an indented line continues a note, "
                            "but ${current} has no note above it.")
      endif()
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
  set(KELVARINE_RELEASE_DATE "${release_${version}_date}" PARENT_SCOPE)
  if(NOT DEFINED arg_TEXTS)
    return()
  endif()

  # The texts: Debian's change log here, and the releases as YAML news for appstreamcli
  # (double-quoted scalars, in which only the backslash and the quote are escaped).
  kelvarine_release_tools()
  set(debian "")
  set(news "")
  foreach(entry IN LISTS versions)
    set(date "${release_${entry}_date}")
    execute_process(COMMAND ${KELVARINE_DATE} -u -R -d ${date} OUTPUT_VARIABLE signed
                    RESULT_VARIABLE dated ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT dated EQUAL 0)
      message(FATAL_ERROR "${name}, line ${release_${entry}_line}: \"${date}\" is no day of "
                          "the calendar.")
    endif()
    string(APPEND debian "kelvarine (${entry}) unstable; urgency=medium\n\n")
    string(APPEND news "---\nVersion: \"${entry}\"\nDate: ${date}\nDescription:\n")
    foreach(index RANGE 1 ${release_${entry}_count})
      set(note "${release_${entry}_${index}}")
      kelvarine_wrap(wrapped "${note}" "  * " "    " 78)
      string(APPEND debian "${wrapped}")
      string(REPLACE "\"" "\\\"" note "${note}")
      string(REPLACE "${kelvarine_backslash}" "\\\\" note "${note}")
      string(APPEND news "- \"${note}\"\n")
    endforeach()
    string(APPEND debian "\n -- ${contact}  ${signed}\n\n")
  endforeach()
  string(REGEX REPLACE "\n\n$" "\n" debian "${debian}")
  foreach(text debian news)
    string(REPLACE "${kelvarine_semicolon}" ";" ${text} "${${text}}")
    string(REPLACE "${kelvarine_backslash}" "\\" ${text} "${${text}}")
  endforeach()

  # news-to-metainfo writes the whole component anew, and drops what its AppStream does not
  # know: only its <releases> is taken.
  set(dir "${arg_TEXTS}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/releases.yaml" "${news}")
  file(WRITE "${dir}/releases-in.xml" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<component>\n  <id>releases</id>\n</component>\n")
  file(REMOVE "${dir}/releases-out.xml")
  execute_process(COMMAND ${KELVARINE_APPSTREAMCLI} news-to-metainfo --format=yaml --limit=0
                          releases.yaml releases-in.xml releases-out.xml
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE converted
                  OUTPUT_VARIABLE said ERROR_VARIABLE said)
  set(appstream "")
  if(converted EQUAL 0 AND EXISTS "${dir}/releases-out.xml")
    file(READ "${dir}/releases-out.xml" written)
    string(REGEX MATCH "  <releases>.*</releases>" appstream "${written}")
  endif()
  if(appstream STREQUAL "")
    string(REGEX REPLACE "[ \t\n]+" " " said "${said}")
    message(FATAL_ERROR "appstreamcli news-to-metainfo made no releases of ${dir}/releases.yaml "
                        "(status ${converted}): ${said}")
  endif()

  set(KELVARINE_DEBIAN_CHANGELOG "${debian}" PARENT_SCOPE)
  set(KELVARINE_APPSTREAM_RELEASES "${appstream}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  kelvarine_releases("${CHANGELOG}" "${VERSION}" "${CONTACT}" TEXTS "${OUT}")
  file(WRITE "${OUT}/date" "${KELVARINE_RELEASE_DATE}\n")
  file(WRITE "${OUT}/changelog" "${KELVARINE_DEBIAN_CHANGELOG}")
  file(WRITE "${OUT}/releases.xml" "${KELVARINE_APPSTREAM_RELEASES}\n")
endif()
