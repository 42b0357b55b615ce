# Helpers shared by every folder: one library per source folder, GoogleTest
# programs, and fuzz targets that build as replayers in the ordinary tree.

include(GoogleTest)

set(KX_WARNINGS -Wall -Wextra)
if(KX_WERROR)
  list(APPEND KX_WARNINGS -Werror)
endif()

if(KX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KX_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  add_compile_options(-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
  add_custom_target(kx_fuzz)
endif()

# Headers most of our code includes; precompiled once per target.
set(KX_PRECOMPILED_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QList>
  <QtCore/QHash> <QtCore/QMap> <QtCore/QVariant> <QtCore/QDir> <QtCore/QFileInfo>
  <memory> <optional> <string> <vector> <functional>)

function(kx_apply_defaults target)
  target_compile_options(${target} PRIVATE ${KX_WARNINGS})
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_precompile_headers(${target} PRIVATE ${KX_PRECOMPILED_HEADERS})
endfunction()

# kx_add_library(<name> SOURCES ... [LIBS ...])
# A library of one source folder; its headers are included as "<folder>/<File>.h"
# from the repository root. That root is one include folder for all, so the
# layer check (tests/layers) is what keeps a library to the headers of the
# libraries it links; it reads the order libraries are defined in from
# KX_LIBRARIES.
function(kx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KX_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  kx_apply_defaults(${name})
endfunction()

# kx_add_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest program; every test case becomes its own ctest test, so cases
# run in parallel, each in a fresh process.
function(kx_add_test name)
  if(KX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE kx_test_support ${ARG_LIBS})
  kx_apply_defaults(${name})
  # Failure messages print Qt text as text: the printers must be declared
  # before any assertion that compares QString or QByteArray, so they go into
  # the precompiled header every source of the test starts with.
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kx_add_fuzz_target(<reader> SOURCES ... [LIBS ...])
# The sources define LLVMFuzzerTestOneInput. In the fuzz tree this is a
# libFuzzer program run for KX_FUZZ_SECONDS under the label "fuzz"; findings are
# written to tests/fuzz/<reader>-crashes/. In the ordinary tree the same code
# replays every file of that folder as an ordinary test.
function(kx_add_fuzz_target reader)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(crashes ${PROJECT_SOURCE_DIR}/tests/fuzz/${reader}-crashes)
  if(KX_FUZZ)
    set(exe fuzz-${reader})
    add_executable(${exe} ${ARG_SOURCES})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_compile_options(${exe} PRIVATE ${KX_WARNINGS})
    add_dependencies(kx_fuzz ${exe})
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${reader})
    file(MAKE_DIRECTORY ${corpus} ${crashes})
    add_test(NAME fuzz.${reader}
      COMMAND ${exe} -max_total_time=${KX_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -artifact_prefix=${crashes}/ ${corpus} ${crashes})
    set_tests_properties(fuzz.${reader} PROPERTIES LABELS fuzz TIMEOUT 600)
  else()
    set(exe fuzz-replay-${reader})
    add_executable(${exe} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
    kx_apply_defaults(${exe})
    add_test(NAME fuzz-replay.${reader} COMMAND ${exe} ${crashes})
  endif()
endfunction()

# kx_add_tool(<name> MACPATH <macOS path> SOURCES ... [LIBS ...])
# A stand-in for a macOS command-line tool, built into the toolbox at the path the
# real tool has on macOS (MACPATH /usr/bin/ditto → build/toolbox/usr/bin/ditto),
# where the tool resolver finds it.
function(kx_add_tool name)
  cmake_parse_arguments(ARG "" "MACPATH" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_MACPATH)
    message(FATAL_ERROR "kx_add_tool(${name}) needs MACPATH")
  endif()
  get_filename_component(folder "${ARG_MACPATH}" DIRECTORY)
  get_filename_component(file "${ARG_MACPATH}" NAME)
  set(target tool_${name})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file}
    RUNTIME_OUTPUT_DIRECTORY ${KX_TOOLBOX_DIR}${folder})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  kx_apply_defaults(${target})
endfunction()

# kx_stage_bundle(<target> BUNDLE <Name.app> INFO_PLIST <file>)
# Lays the program out as macOS expects a bundle, build/bundles/<Name.app>/
# Contents/MacOS/<program> beside Contents/Info.plist, where the program finds
# its own Info.plist keys; and installs the same file beside the built program
# as "<program>.Info.plist" for runs outside the bundle.
function(kx_stage_bundle target)
  cmake_parse_arguments(ARG "" "BUNDLE;INFO_PLIST" "" ${ARGN})
  if(NOT ARG_BUNDLE OR NOT ARG_INFO_PLIST)
    message(FATAL_ERROR "kx_stage_bundle(${target}) needs BUNDLE and INFO_PLIST")
  endif()
  set(contents ${CMAKE_BINARY_DIR}/bundles/${ARG_BUNDLE}/Contents)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${contents}/MacOS
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${contents}/MacOS/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_INFO_PLIST} ${contents}/Info.plist
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_INFO_PLIST}
            $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_NAME:${target}>.Info.plist
    VERBATIM)
endfunction()
