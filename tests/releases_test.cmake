# The releases read from a change log (cmake/Releases.cmake in script mode), over a table
# of small change logs: the texts made from a good one, exactly; the sentence each fault
# gets; and the project's own CHANGELOG.md, whose newest entry must be the project's
# version, the version the README's package names carry.
#   cmake -DROOT=<source folder> -DVERSION=<project version> -DWORK=<scratch folder>
#         -P releases_test.cmake
cmake_minimum_required(VERSION 3.18)
set(reader ${ROOT}/cmake/Releases.cmake)
set(contact "The Kelvarine developers <developers@kelvarine.org>")
set(failures 0)

# read_releases(NAME TEXT VERSION): runs the reader on a change log of TEXT for VERSION; its
# status, messages and texts are left in status, errors, date, changelog and releases.
function(read_releases name text version)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/CHANGELOG.md "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${dir}/CHANGELOG.md -DVERSION=${version}
                          "-DCONTACT=${contact}" -DOUT=${dir} -P ${reader}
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

# Two releases, the newer one's notes wrapping and holding XML's special characters.
set(two [=[# Changes

Some words about the file.

## 0.2.0 (2028-02-29)

- Faster drawing of every cell of the board, which now takes less than half the time it
  took before, measured side by side.
- Fixed: a window closed at once <before> the first frame & its picture.

## 0.1.0 (2026-12-23)

- First packaged release.
]=])
read_releases(two "${two}" 0.2.0)
set(want_changelog [=[kelvarine (0.2.0) unstable; urgency=medium

  * Faster drawing of every cell of the board, which now takes less than half
    the time it took before, measured side by side.
  * Fixed: a window closed at once <before> the first frame & its picture.

 -- The Kelvarine developers <developers@kelvarine.org>  Tue, 29 Feb 2028 00:00:00 +0000

kelvarine (0.1.0) unstable; urgency=medium

  * First packaged release.

 -- The Kelvarine developers <developers@kelvarine.org>  Wed, 23 Dec 2026 00:00:00 +0000
]=])
set(want_releases [=[    <release version="0.2.0" date="2028-02-29">
      <description>
        <p>Faster drawing of every cell of the board, which now takes less than half the time
          it took before, measured side by side.</p>
        <p>Fixed: a window closed at once &lt;before&gt; the first frame &amp; its picture.</p>
      </description>
    </release>
    <release version="0.1.0" date="2026-12-23">
      <description>
        <p>First packaged release.</p>
      </description>
    </release>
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
  if(NOT releases STREQUAL want_releases)
    failed("two releases: the AppStream releases are\n${releases}\nnot\n${want_releases}")
  endif()
endif()

# Each fault, as a change log and version, and the words of the sentence it must get.
set(entry "## 0.1.0 (2026-12-23)\n\n- A note.\n")
set(faults
    "no entry for the version|${entry}|0.1.1|has no entry for version 0.1.1"
    "the version not the newest|## 0.2.0 (2027-01-05)\n\n- Newer.\n\n${entry}|0.1.0|newest entry is 0.2.0"
    "a heading without its date in brackets|## 0.1.0 2026-12-23\n\n- A note.\n|0.1.0|line 1: a release's heading"
    "a day the calendar lacks|## 0.1.0 (2027-02-29)\n\n- A note.\n|0.1.0|\"2027-02-29\" is no date"
    "a month the calendar lacks|## 0.1.0 (2027-13-01)\n\n- A note.\n|0.1.0|\"2027-13-01\" is no date"
    "the older entry first|${entry}\n## 0.2.0 (2027-01-05)\n\n- Newer.\n|0.2.0|line 5: 0.2.0 comes after 0.1.0"
    "a later date on the older entry|## 0.2.0 (2026-12-01)\n\n- Newer.\n\n${entry}|0.2.0|0.1.0 is dated 2026-12-23, after 0.2.0"
    "an entry without notes|## 0.2.0 (2027-01-05)\n\n${entry}|0.2.0|0.2.0 has no notes"
    "the newest entry without notes|## 0.2.0 (2027-01-05)\n|0.2.0|0.2.0 has no notes"
    "text that is no note|## 0.1.0 (2026-12-23)\n\nSome words.\n|0.1.0|line 3: a release's notes are")
set(index 0)
foreach(fault IN LISTS faults)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" fields "${fault}")
  list(GET fields 0 name)
  list(GET fields 1 text)
  list(GET fields 2 version)
  list(GET fields 3 words)
  string(REPLACE "\\n" "\n" text "${text}")
  read_releases(fault-${index} "${text}" ${version})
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
message(STATUS "releases: a good change log's texts, ${count} faults, the project's own change log and the README")
