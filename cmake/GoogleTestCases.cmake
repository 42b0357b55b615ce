# Every suite of a GoogleTest program as a ctest test of its own (kx_add_test;
# tests/scripts/harness runs cases of its own through it, so a change here
# that reports a failure as anything else fails there).

include(GoogleTest)

# ctest takes a suite for skipped by the last line of GoogleTestCaseRun.cmake,
# which runs each suite and says so only when the program ended with status
# 0 and GoogleTest's record of the run counts every case the discovery found
# as run, each of them skipped. (A pattern over gtest's own output took a
# case for skipped that failed quoting a skipped run, and a suite for skipped
# whose program failed after its summary.)
set(KX_GTEST_SKIPPED [[-- kx-suite: skipped: all [0-9]+ cases skipped\.[^!-~]*$]])
set(KX_GTEST_RUN ${CMAKE_CURRENT_LIST_DIR}/GoogleTestCaseRun.cmake)
# The suites' temporary folders and records of their runs.
set(KX_GTEST_RUNS ${CMAKE_BINARY_DIR}/t)
set(KX_GTEST_ADD_TESTS ${_GOOGLETEST_DISCOVER_TESTS_SCRIPT})
configure_file(${CMAKE_CURRENT_LIST_DIR}/GoogleTestCasesAdd.cmake.in ${CMAKE_BINARY_DIR}/GoogleTestCasesAdd.cmake @ONLY)

# kx_discover_gtest_cases(<target> [<property> <value>]...)
function(kx_discover_gtest_cases target)
  set(_GOOGLETEST_DISCOVER_TESTS_SCRIPT ${CMAKE_BINARY_DIR}/GoogleTestCasesAdd.cmake)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_REGULAR_EXPRESSION "${KX_GTEST_SKIPPED}" ${ARGN})
endfunction()
