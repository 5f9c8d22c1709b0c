# The releases read from a change log (cmake/Releases.cmake in script mode), over a table
# of small change logs: the texts made from a good one, exactly, and against the rules of
# Debian's change log; the days the calendar has; the sentence each fault gets; and the
# project's own CHANGELOG.md, whose newest entry must be the project's version, the
# version the README's package names carry.
#   cmake -DROOT=<source folder> -DVERSION=<project version> -DWORK=<scratch folder>
#         -P releases_test.cmake
cmake_minimum_required(VERSION 3.18)
set(reader ${ROOT}/cmake/Releases.cmake)
set(contact "The Kelvarine developers <developers@kelvarine.org>")
set(failures 0)

# read_releases(NAME TEXT VERSION [DEFINITION...]): runs the reader (given the definitions)
# on a change log of TEXT for VERSION; its status, messages and texts are left in status,
# errors, date, changelog and releases.
function(read_releases name text version)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/CHANGELOG.md "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${dir}/CHANGELOG.md -DVERSION=${version}
                          "-DCONTACT=${contact}" -DOUT=${dir} ${ARGN} -P ${reader}
                  RESULT_VARIABLE result ERROR_VARIABLE messages OUTPUT_QUIET)
  string(REGEX REPLACE "[ \t\n]+" " " messages "${messages}")
  set(status ${result} PARENT_SCOPE)
  set(errors "${messages}" PARENT_SCOPE)
  foreach(part date changelog releases.xml)
    set(content "")
    if(result EQUAL 0)
      file(READ ${dir}/${part} content)
    endif()
    string(REPLACE ".xml" "" part "${part}")
    set(${part} "${content}" PARENT_SCOPE)
  endforeach()
endfunction()

function(failed what)
  message(SEND_ERROR "FAILED: ${what}")
  math(EXPR count "${failures} + 1")
  set(failures ${count} PARENT_SCOPE)
endfunction()

# The releases' XML as AppStream writes it, in one line: no white space between elements
# and one space for each run within a text (AppStream 1.0 wraps long texts), and a single
# note as the list of one that AppStream 1.0 makes of it (0.14 and 0.16 write a paragraph).
function(normal_releases out xml)
  string(REGEX REPLACE "[ \t\n]+" " " xml "${xml}")
  string(REPLACE "> <" "><" xml "${xml}")
  string(REGEX REPLACE "<description><p>([^<]*)</p></description>"
         "<description><ul><li>\\1</li></ul></description>" xml "${xml}")
  string(STRIP "${xml}" xml)
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()

# Two releases: the newer one's notes continued on indented lines, one of them wrapped
# before its last word at 78 columns (at 80 that word would fit), one with XML's special
# characters, YAML's quote and backslash and CMake's list separator; and a leap day.
set(two [=[# Changes

Some words about the file.

## 0.2.0 (2028-02-29)

- Faster drawing of every cell of the board, which now takes less than half the time it
  took before, measured side by side.
- Wrapped as Debian's change log has it: no line of a note is longer than seventy-eight
  columns, so this one breaks before its last word at 78 and not at 80.
- Fixed: a window closed at once <before> the first frame & its "picture"; a \ too.

## 0.1.0 (2026-12-23)

- First packaged release.
]=])
read_releases(two "${two}" 0.2.0)
set(want_changelog [=[kelvarine (0.2.0) unstable; urgency=medium

  * Faster drawing of every cell of the board, which now takes less than half
    the time it took before, measured side by side.
  * Wrapped as Debian's change log has it: no line of a note is longer than
    seventy-eight columns, so this one breaks before its last word at 78 and
    not at 80.
  * Fixed: a window closed at once <before> the first frame & its "picture"; a
    \ too.

 -- The Kelvarine developers <developers@kelvarine.org>  Tue, 29 Feb 2028 00:00:00 +0000

kelvarine (0.1.0) unstable; urgency=medium

  * First packaged release.

 -- The Kelvarine developers <developers@kelvarine.org>  Wed, 23 Dec 2026 00:00:00 +0000
]=])
normal_releases(want_releases [=[
  <releases>
    <release type="stable" version="0.2.0" date="2028-02-29T00:00:00Z">
      <description>
        <ul>
          <li>Faster drawing of every cell of the board, which now takes less than half the time it took before, measured side by side.</li>
          <li>Wrapped as Debian's change log has it: no line of a note is longer than seventy-eight columns, so this one breaks before its last word at 78 and not at 80.</li>
          <li>Fixed: a window closed at once &lt;before&gt; the first frame &amp; its "picture"; a \ too.</li>
        </ul>
      </description>
    </release>
    <release type="stable" version="0.1.0" date="2026-12-23T00:00:00Z">
      <description>
        <p>First packaged release.</p>
      </description>
    </release>
  </releases>
]=])
if(NOT status EQUAL 0)
  failed("two releases: status ${status}: ${errors}")
else()
  if(NOT date STREQUAL "2028-02-29\n")
    failed("two releases: the date is '${date}', not 2028-02-29")
  endif()
  if(NOT changelog STREQUAL want_changelog)
    failed("two releases: the Debian change log is\n${changelog}\nnot\n${want_changelog}")
  endif()
  # Every note's line, against the rule: at most 78 columns, and none could have taken the
  # first word of the line after it.
  string(REPLACE ";" "\\;" lines "${changelog}")
  string(REPLACE "\n" ";" lines "${lines}")
  set(previous "")
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(line MATCHES "^  \\* " AND length GREATER 78)
      failed("two releases: the change log's line '${line}' is ${length} columns long")
    elseif(line MATCHES "^    ([^ ]+)")
      string(LENGTH "${previous} ${CMAKE_MATCH_1}" joined)
      if(length GREATER 78)
        failed("two releases: the change log's line '${line}' is ${length} columns long")
      elseif(NOT joined GREATER 78)
        failed("two releases: '${CMAKE_MATCH_1}' would fit on '${previous}'")
      endif()
    endif()
    set(previous "${line}")
  endforeach()
  normal_releases(made "${releases}")
  if(NOT made STREQUAL want_releases)
    failed("two releases: the AppStream releases are\n${made}\nnot\n${want_releases}")
  endif()
endif()

# The days the calendar has, each with its date as the Debian change log signs it: leap
# days of a year divisible by 4 but not 100, and by 400.
set(days "2096-02-29|Wed, 29 Feb 2096" "2000-02-29|Tue, 29 Feb 2000" "2026-12-31|Thu, 31 Dec 2026")
foreach(day IN LISTS days)
  string(REPLACE "|" ";" fields "${day}")
  list(GET fields 0 iso)
  list(GET fields 1 signed)
  read_releases(day-${iso} "## 0.1.0 (${iso})\n\n- A note.\n" 0.1.0)
  string(FIND "${changelog}" "  ${signed} 00:00:00 +0000\n" at)
  if(NOT status EQUAL 0)
    failed("the day ${iso}: status ${status}: ${errors}")
  elseif(at EQUAL -1)
    failed("the day ${iso}: the change log is signed\n${changelog}\nnot on ${signed}")
  endif()
endforeach()

# Each fault, as a change log, version and definitions for the reader (several are split
# by ","), and the words of the sentence it must get.
set(entry "## 0.1.0 (2026-12-23)\n\n- A note.\n")
set(nowhere ${WORK}/nowhere)
set(faults
    "no entry for the version|${entry}|0.1.1||has no entry for version 0.1.1"
    "the version not the newest|## 0.2.0 (2027-01-05)\n\n- Newer.\n\n${entry}|0.1.0||newest entry is 0.2.0"
    "a heading without its date in brackets|## 0.1.0 2026-12-23\n\n- A note.\n|0.1.0||line 1: a release's heading"
    "a date of another form|## 0.1.0 (23 Dec 2026)\n\n- A note.\n|0.1.0||line 1: \"23 Dec 2026\" is no date of the form YYYY-MM-DD."
    "a day the calendar lacks|## 0.1.0 (2027-02-29)\n\n- A note.\n|0.1.0||line 1: \"2027-02-29\" is no day of the calendar."
    "a leap day of a year divisible by 100, not 400|## 0.2.0 (2100-03-01)\n\n- Newer.\n\n## 0.1.0 (2100-02-29)\n\n- A note.\n|0.2.0||line 5: \"2100-02-29\" is no day of the calendar."
    "a month the calendar lacks|## 0.1.0 (2027-13-01)\n\n- A note.\n|0.1.0||\"2027-13-01\" is no day of the calendar."
    "a version repeated|## 0.2.0 (2027-01-05)\n\n- Newer.\n\n## 0.2.0 (2026-12-23)\n\n- Again.\n|0.2.0||line 5: 0.2.0 has an entry already, on line 1."
    "a version repeated in other words|## 0.2 (2027-01-05)\n\n- Newer.\n\n## 0.2.0 (2026-12-23)\n\n- Again.\n|0.2||line 5: 0.2.0 has an entry already, on line 1."
    "the older entry first|${entry}\n## 0.2.0 (2027-01-05)\n\n- Newer.\n|0.2.0||line 5: 0.2.0 comes after 0.1.0"
    "a later date on the older entry|## 0.2.0 (2026-12-01)\n\n- Newer.\n\n${entry}|0.2.0||0.1.0 is dated 2026-12-23, after 0.2.0"
    "an entry without notes|## 0.2.0 (2027-01-05)\n\n${entry}|0.2.0||0.2.0 has no notes"
    "the newest entry without notes|## 0.2.0 (2027-01-05)\n|0.2.0||0.2.0 has no notes"
    "text that is no note|## 0.1.0 (2026-12-23)\n\nSome words.\n|0.1.0||line 3: a release's notes are"
    "an indented line before the first note|## 0.1.0 (2026-12-23)\n\n  Some words.\n- A note.\n|0.1.0||line 3: an indented line continues a note, but 0.1.0 has no note above it."
    "no GNU date|${entry}|0.1.0|-DKELVARINE_DATE=${nowhere}|need GNU date (coreutils), which this machine lacks."
    "no appstreamcli|${entry}|0.1.0|-DKELVARINE_APPSTREAMCLI=${nowhere}|need appstreamcli with its news-to-metainfo (appstream 0.14 or later), which"
    "neither|${entry}|0.1.0|-DKELVARINE_DATE=${nowhere},-DKELVARINE_APPSTREAMCLI=${nowhere}|need GNU date (coreutils) and appstreamcli")
set(index 0)
foreach(fault IN LISTS faults)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" fields "${fault}")
  list(GET fields 0 name)
  list(GET fields 1 text)
  list(GET fields 2 version)
  list(GET fields 3 definitions)
  list(GET fields 4 words)
  string(REPLACE "\\n" "\n" text "${text}")
  string(REPLACE "," ";" definitions "${definitions}")
  read_releases(fault-${index} "${text}" ${version} ${definitions})
  if(status EQUAL 0)
    failed("${name}: read without a fault")
  else()
    string(FIND "${errors}" "${words}" at)
    if(at EQUAL -1)
      failed("${name}: the message is '${errors}', without '${words}'")
    endif()
  endif()
endforeach()

# The project's own change log and the README.
file(READ ${ROOT}/CHANGELOG.md own)
read_releases(own "${own}" ${VERSION})
if(NOT status EQUAL 0)
  failed("CHANGELOG.md for the project's version ${VERSION}: ${errors}")
endif()
file(READ ${ROOT}/README.md readme)
string(REGEX MATCHALL "kelvarine[_-][0-9]+\\.[0-9]+\\.[0-9]+[_-]" named "${readme}")
if(NOT named)
  failed("the README names no package with its version")
endif()
foreach(name IN LISTS named)
  string(REGEX REPLACE "^kelvarine[_-]([0-9.]+)[_-]$" "\\1" version "${name}")
  if(NOT version STREQUAL VERSION)
    failed("the README names a package of version ${version} (${name}…), not ${VERSION}")
  endif()
endforeach()

list(LENGTH faults count)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the checks failed")
endif()
list(LENGTH days day_count)
message(STATUS "releases: a good change log's texts, ${day_count} days, ${count} faults, the project's own change log and the README")
