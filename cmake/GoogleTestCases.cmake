# Every suite of a GoogleTest program as a ctest test of its own (kx_add_test;
# tests/scripts/harness runs cases of its own through it, so a change here
# that reports a failure as anything else fails there).

include(GoogleTest)

# ctest takes a suite for skipped by gtest's own summary of the run, the last
# lines of its output: "[  PASSED  ] 0 tests.", then "[  SKIPPED ] N tests,
# listed below:" and the cases' names, and at most the count of disabled
# cases (each "." between them stands for a line's end). GoogleTest's own
# expression, "[  SKIPPED ]" anywhere, took a case for skipped that failed
# quoting a run of itself (as nobody) that skipped; a suite some of whose
# cases passed and none failed passed.
set(KX_GTEST_SKIPPED [[\[  PASSED  \] 0 tests\..\[  SKIPPED \] [0-9]+ tests?, listed below:(.\[  SKIPPED \] [A-Za-z0-9_/.]+)+([^!-~]+YOU HAVE [0-9]+ DISABLED TESTS?)?[^!-~]*$]])
set(KX_GTEST_ADD_TESTS ${_GOOGLETEST_DISCOVER_TESTS_SCRIPT})
configure_file(${CMAKE_CURRENT_LIST_DIR}/GoogleTestCasesAdd.cmake.in ${CMAKE_BINARY_DIR}/GoogleTestCasesAdd.cmake @ONLY)

# kx_discover_gtest_cases(<target> [<property> <value>]...)
function(kx_discover_gtest_cases target)
  set(_GOOGLETEST_DISCOVER_TESTS_SCRIPT ${CMAKE_BINARY_DIR}/GoogleTestCasesAdd.cmake)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_REGULAR_EXPRESSION "${KX_GTEST_SKIPPED}" ${ARGN})
endfunction()
