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
# The shim that notes each link a suite's processes make to a place outside
# the suite's temporary folder and the build's toolbox (tests/support/
# LinkCheckShim.c), and the links that must lead outside, each with why
# (tests/support/links-outside.txt). An empty shim: no check.
if(NOT DEFINED KX_LINK_SHIM)
  set(KX_LINK_SHIM ${CMAKE_BINARY_DIR}/tests/kx_link_check_shim.so)
endif()
if(NOT DEFINED KX_LINK_ROOTS)
  set(KX_LINK_ROOTS ${CMAKE_BINARY_DIR}/toolbox)
endif()
set(KX_LINKS_OUTSIDE ${CMAKE_CURRENT_LIST_DIR}/../tests/support/links-outside.txt)
configure_file(${CMAKE_CURRENT_LIST_DIR}/GoogleTestCasesAdd.cmake.in ${CMAKE_BINARY_DIR}/GoogleTestCasesAdd.cmake @ONLY)

# The time a suite may take before ctest ends it, also when it is run
# without scripts/test's --timeout: a case that hangs fails its suite
# instead of keeping ctest waiting. The slowest suites take about a minute
# on a loaded machine; a program's own TIMEOUT among the properties wins.
if(NOT DEFINED KX_SUITE_TIMEOUT)
  set(KX_SUITE_TIMEOUT 600)
endif()

# kx_discover_gtest_cases(<target> [<property> <value>]...)
function(kx_discover_gtest_cases target)
  set(_GOOGLETEST_DISCOVER_TESTS_SCRIPT ${CMAKE_BINARY_DIR}/GoogleTestCasesAdd.cmake)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_REGULAR_EXPRESSION "${KX_GTEST_SKIPPED}" TIMEOUT ${KX_SUITE_TIMEOUT} ${ARGN})
endfunction()
