# Runs one suite of a GoogleTest program for ctest and judges it by
# GoogleTest's own record of the run (see GoogleTestCasesAdd.cmake.in):
#   cmake [-DKX_LINK_SHIM=<shim> -DKX_LINK_ROOTS=<folders> -DKX_LINKS_OUTSIDE=<list> -DKX_BUILD_TREE=<build>]
#         -P GoogleTestCaseRun.cmake <temporary folder> <record folder> <cases> <program> <argument>...
# <cases> is the number of the suite's cases that the discovery found
# enabled. The suite passed only when the program ended with status 0 and
# its one record counts each of those cases as run and passed or skipped; it
# is skipped (ctest's SKIP_REGULAR_EXPRESSION, on this script's last line)
# when all of them skipped. A case that ended the process early (exit(0),
# _exit(0)) leaves no record or one that counts fewer; a forked child that
# fell back into the runner writes a second record beside the first. With
# the shim given, it fails too when the suite's processes made a link that
# leads outside its own folders (below).
#
# The program runs with TMPDIR set to <temporary folder>, made for it beneath
# the build tree, so that what its cases make in the temporary folder (each
# sandbox) lies there, never in the machine's shared one.

math(EXPR last "${CMAKE_ARGC} - 1")
set(first 1)
while(first LESS CMAKE_ARGC AND NOT CMAKE_ARGV${first} STREQUAL "-P")
  math(EXPR first "${first} + 1")
endwhile()
math(EXPR first "${first} + 2")
set(temporary "${CMAKE_ARGV${first}}")
math(EXPR at "${first} + 1")
set(records "${CMAKE_ARGV${at}}")
math(EXPR at "${first} + 2")
set(cases "${CMAKE_ARGV${at}}")
math(EXPR at "${first} + 3")
set(command)
foreach(index RANGE ${at} ${last})
  list(APPEND command "${CMAKE_ARGV${index}}")
endforeach()

function(verdict text)
  # The last line of the output is always this script's.
  message(STATUS "kx-suite: ${text}")
endfunction()

file(MAKE_DIRECTORY "${temporary}")
# The records of an earlier run of the suite go first; the folder is this
# script's own and holds only them.
file(REMOVE_RECURSE "${records}")
file(MAKE_DIRECTORY "${records}")
set(ENV{TMPDIR} "${temporary}")
# Each link the suite's processes make that leads outside its temporary
# folder (and the build's toolbox, which each sandbox mirrors as links) is
# noted by the shim, loaded into all of them; the suite fails on one not
# listed as leading outside on purpose. The note is open to every user, as
# the runs as nobody write there too.
set(links "")
if(KX_LINK_SHIM)
  if(NOT EXISTS "${KX_LINK_SHIM}")
    verdict("failed: the link check's shim ${KX_LINK_SHIM} is not built.")
    message(FATAL_ERROR "the suite failed")
  endif()
  set(links "${records}.links")
  file(WRITE "${links}" "")
  file(CHMOD "${links}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE WORLD_READ WORLD_WRITE)
  file(REAL_PATH "${temporary}" roots)
  foreach(root IN LISTS KX_LINK_ROOTS)
    if(EXISTS "${root}")
      file(REAL_PATH "${root}" root)
      string(APPEND roots ":${root}")
    endif()
  endforeach()
  set(ENV{KXTEST_LINK_ROOTS} "${roots}")
  set(ENV{KXTEST_LINK_LOG} "${links}")
  # GoogleTest's captured output, which it keeps in /tmp, lies in TMPDIR.
  set(ENV{KXTEST_CAPTURED_STREAMS} "1")
  if("$ENV{LD_PRELOAD}" STREQUAL "")
    set(ENV{LD_PRELOAD} "${KX_LINK_SHIM}")
  else()
    set(ENV{LD_PRELOAD} "${KX_LINK_SHIM}:$ENV{LD_PRELOAD}")
  endif()
endif()
# A folder as the output's place: GoogleTest names a record after the
# program there and gives a second writer a name of its own.
execute_process(COMMAND ${command} "--gtest_output=json:${records}/" RESULT_VARIABLE status)

file(GLOB written LIST_DIRECTORIES false "${records}/*")
list(LENGTH written count)
if(NOT status STREQUAL "0")
  verdict("failed: the program ended with status ${status}.")
  message(FATAL_ERROR "the suite failed")
endif()
if(count EQUAL 0)
  verdict("failed: the program ended with status 0 before GoogleTest wrote its record of the run: a case ended the process, "
          "and the cases after it never ran.")
  message(FATAL_ERROR "the suite failed")
endif()
if(count GREATER 1)
  verdict("failed: ${count} processes wrote GoogleTest's record of the run: a forked child fell back into the runner "
          "and ran cases of its own.")
  message(FATAL_ERROR "the suite failed")
endif()

file(READ "${written}" record)
string(JSON suites ERROR_VARIABLE bad LENGTH "${record}" testsuites)
if(bad)
  verdict("failed: GoogleTest's record of the run cannot be read: ${bad}")
  message(FATAL_ERROR "the suite failed")
endif()
# Counted by the record's own keys, in one pass each: inside the record's
# strings a quote is escaped, so no message a case wrote reads as a key.
string(REGEX MATCHALL "\"status\": \"RUN\"" run "${record}")
string(REGEX MATCHALL "\"result\": \"SKIPPED\"" skips "${record}")
string(REGEX MATCHALL "\"failures\": \\[" failures "${record}")
list(LENGTH run ranCount)
list(LENGTH skips skipped)
list(LENGTH failures failed)
math(EXPR passed "${ranCount} - ${skipped} - ${failed}")
math(EXPR ran "${passed} + ${skipped}")
if(failed GREATER 0 OR NOT ran EQUAL cases)
  verdict("failed: of the ${cases} cases found, GoogleTest's record counts ${passed} passed, ${skipped} skipped and "
          "${failed} failed.")
  message(FATAL_ERROR "the suite failed")
endif()
if(links)
  # "<suite> <target>  ## why" lines: the links that lead outside on
  # purpose (see the list's head).
  set(suite "")
  foreach(argument IN LISTS command)
    if(argument MATCHES "^--gtest_filter=(.*)\\.\\*$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(allowed)
  if(EXISTS "${KX_LINKS_OUTSIDE}")
    file(STRINGS "${KX_LINKS_OUTSIDE}" listed REGEX "^[^#]")
    foreach(line IN LISTS listed)
      if(line MATCHES "^([^ ]+) ([^ ]+) +## .")
        set(entry "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
        string(REPLACE "<build>" "${KX_BUILD_TREE}" entry "${entry}")
        list(APPEND allowed "${entry}")
      endif()
    endforeach()
  endif()
  file(STRINGS "${links}" made)
  set(outside)
  foreach(line IN LISTS made)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 1 target)
    list(GET fields 2 leads)
    set(listed FALSE)
    # Listed by the target as the link holds it or by where it leads; one
    # that ends in "*" stands for every path it begins.
    foreach(entry IN LISTS allowed)
      foreach(candidate IN ITEMS "${suite} ${target}" "${suite} ${leads}")
        if(entry STREQUAL candidate)
          set(listed TRUE)
        elseif(entry MATCHES "^(.*)\\*$")
          string(LENGTH "${CMAKE_MATCH_1}" length)
          string(SUBSTRING "${candidate}" 0 ${length} begins)
          if(begins STREQUAL CMAKE_MATCH_1)
            set(listed TRUE)
          endif()
        endif()
      endforeach()
    endforeach()
    if(NOT listed)
      list(APPEND outside "${line}")
    endif()
  endforeach()
  if(outside)
    list(REMOVE_DUPLICATES outside)
    list(JOIN outside "\n  " shown)
    string(REPLACE "\t" " -> " shown "${shown}")
    message("Links that lead outside the suite's own folder (link -> target -> where it leads):\n  ${shown}")
    verdict("failed: the suite made links that lead outside its own folder: lead each to a victim in the test's "
            "scratch folder, or list it with why in tests/support/links-outside.txt.")
    message(FATAL_ERROR "the suite failed")
  endif()
endif()
if(skipped EQUAL cases)
  verdict("skipped: all ${cases} cases skipped.")
else()
  verdict("passed: ${passed} of ${cases} cases passed, ${skipped} skipped.")
endif()
