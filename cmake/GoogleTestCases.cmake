# Every case of a GoogleTest program as a ctest test of its own (kx_add_test;
# tests/scripts/harness runs cases of its own through it, so a change here
# that reports a failure as anything else fails there).

include(GoogleTest)

# ctest takes a case for skipped by gtest's own summary of the run, the last
# lines of its output: "[  PASSED  ] 0 tests.", then "[  SKIPPED ] 1 test,
# listed below:" and the case's name (each "." between them stands for the
# line's end). GoogleTest's own expression, "[  SKIPPED ]" anywhere, took a
# case for skipped that failed quoting a run of itself (as nobody) that
# skipped; ctest adds every expression a test is given, so the discovery
# (cmake/GoogleTestCasesAdd.cmake) takes that one out again.
set(KX_GTEST_SKIPPED [[\[  PASSED  \] 0 tests\..\[  SKIPPED \] 1 test, listed below:.\[  SKIPPED \] [A-Za-z0-9_/.]+[^!-~]*$]])
set(KX_GTEST_ADD_TESTS ${_GOOGLETEST_DISCOVER_TESTS_SCRIPT})
configure_file(${CMAKE_CURRENT_LIST_DIR}/GoogleTestCasesAdd.cmake.in ${CMAKE_BINARY_DIR}/GoogleTestCasesAdd.cmake @ONLY)

# kx_discover_gtest_cases(<target> [<property> <value>]...)
function(kx_discover_gtest_cases target)
  set(_GOOGLETEST_DISCOVER_TESTS_SCRIPT ${CMAKE_BINARY_DIR}/GoogleTestCasesAdd.cmake)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_REGULAR_EXPRESSION "${KX_GTEST_SKIPPED}" ${ARGN})
endfunction()
