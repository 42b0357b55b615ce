# Runs one suite of a GoogleTest program for ctest and judges it by
# GoogleTest's own record of the run (see GoogleTestCasesAdd.cmake.in):
#   cmake -P GoogleTestCaseRun.cmake <temporary folder> <record folder> <cases> <program> <argument>...
# <cases> is the number of the suite's cases that the discovery found
# enabled. The suite passed only when the program ended with status 0 and
# its one record counts each of those cases as run and passed or skipped; it
# is skipped (ctest's SKIP_REGULAR_EXPRESSION, on this script's last line)
# when all of them skipped. A case that ended the process early (exit(0),
# _exit(0)) leaves no record or one that counts fewer; a forked child that
# fell back into the runner writes a second record beside the first.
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
if(skipped EQUAL cases)
  verdict("skipped: all ${cases} cases skipped.")
else()
  verdict("passed: ${passed} of ${cases} cases passed, ${skipped} skipped.")
endif()
