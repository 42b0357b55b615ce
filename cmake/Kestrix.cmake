# Helpers shared by every folder: one library per source folder, GoogleTest
# programs, and fuzz targets that build as replayers in the ordinary tree.

include(${CMAKE_CURRENT_LIST_DIR}/GoogleTestCases.cmake)

set(KX_WARNINGS -Wall -Wextra)
if(KX_WERROR)
  list(APPEND KX_WARNINGS -Werror)
endif()
if(KX_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # gcc takes every source of a batch for a header, and a test's class that
  # derives from a fixture in an anonymous namespace for a fault of one; each
  # source is still compiled once per program.
  list(APPEND KX_WARNINGS $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

if(KX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KX_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  add_compile_options(-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
  add_custom_target(kx_fuzz)
endif()

# Headers most of our code includes, precompiled once for each layer: "lib"
# (libraries, tools and programs) and "test" (GoogleTest programs, which add
# GoogleTest's headers), and for the targets that link Qt Widgets "gui" and
# "guitest", which add the widgets' headers (and GUI tests the GUI fixture's).
# Every target of a layer reuses that one header rather than making its own:
# one per target compiled the same headers some ninety times, into a file of
# over 100 MB each.
# A target whose flags make the header unusable fails to build (-Winvalid-pch
# with -Werror) instead of silently parsing everything again.
set(KX_PRECOMPILED_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QList>
  <QtCore/QHash> <QtCore/QMap> <QtCore/QVariant> <QtCore/QDir> <QtCore/QFileInfo>
  <memory> <optional> <string> <vector> <functional>)
# Qt's headers that most sources of the widgets layers read.
set(KX_GUI_PRECOMPILED_HEADERS
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QRect> <QtCore/QRectF> <QtCore/QMimeData>
  <QtCore/QFile> <QtCore/QDateTime> <QtCore/QUrl> <QtCore/QTemporaryDir>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QIcon> <QtGui/QImage> <QtGui/QPainter>
  <QtGui/QPainterPath> <QtGui/QPixmap> <QtGui/QTransform>
  <QtWidgets/QApplication> <QtWidgets/QWidget>
  <map> <chrono>)
# And the headers of ours that most GUI tests read: the GUI fixture and the
# framework's objects, events, controls and windows. Only the targets that
# link the GUI fixture (GUI tests) use them, and it stands on all of them; no
# library does, so none sees a header above its floor.
set(KX_GUI_TEST_PRECOMPILED_HEADERS
  tests/support/GuiFixture.h tests/support/ScriptedInteraction.h tests/support/Sandbox.h
  platform/core/Color.h platform/core/DateTime.h platform/core/FileItem.h platform/core/Variant.h
  platform/foundation/Object.h platform/foundation/Runtime.h platform/foundation/Array.h
  platform/foundation/Dictionary.h
  platform/ui/kernel/Event.h platform/ui/menus/MenuResponder.h platform/ui/interaction/Interaction.h
  platform/ui/controls/Control.h platform/ui/windows/Window.h)
list(TRANSFORM KX_GUI_TEST_PRECOMPILED_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/)

# kx_add_pch_layer(<layer> HEADERS ... LIBS ...)
# The small target that owns the layer's precompiled header; LIBS give it the
# same definitions and flags as the targets that reuse it.
function(kx_add_pch_layer layer)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/kx_pch_${layer}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Owns the precompiled header of the ${layer} layer.\n")
  add_library(kx_pch_${layer} STATIC ${source})
  target_include_directories(kx_pch_${layer} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(kx_pch_${layer} PRIVATE ${ARG_LIBS})
  target_compile_options(kx_pch_${layer} PRIVATE ${KX_WARNINGS})
  target_compile_definitions(kx_pch_${layer} PRIVATE QT_NO_KEYWORDS)
  target_precompile_headers(kx_pch_${layer} PRIVATE ${ARG_HEADERS})
  set_target_properties(kx_pch_${layer} PROPERTIES AUTOMOC OFF)
endfunction()

kx_add_pch_layer(lib HEADERS ${KX_PRECOMPILED_HEADERS} LIBS Qt6::Core)

# kx_use_pch_layer(<layer>)
# Makes the layer's owner the first time a target asks for it, in the folder of
# that target, where the libraries it names are found.
function(kx_use_pch_layer layer)
  if(TARGET kx_pch_${layer})
    return()
  endif()
  # The Qt printers must be declared before any assertion that compares
  # QString or QByteArray, so failures print text: they go into the header
  # every test source starts with.
  set(test_headers <gtest/gtest.h> <gmock/gmock.h> ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
  if(layer STREQUAL "test")
    kx_add_pch_layer(test HEADERS ${KX_PRECOMPILED_HEADERS} ${test_headers}
      LIBS Qt6::Core GTest::gtest GTest::gmock)
  elseif(layer STREQUAL "gui")
    find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)
    kx_add_pch_layer(gui HEADERS ${KX_PRECOMPILED_HEADERS} ${KX_GUI_PRECOMPILED_HEADERS}
      LIBS Qt6::Core Qt6::Gui Qt6::Widgets)
  elseif(layer STREQUAL "guitest")
    find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)
    kx_add_pch_layer(guitest
      HEADERS ${KX_PRECOMPILED_HEADERS} ${test_headers} ${KX_GUI_PRECOMPILED_HEADERS} ${KX_GUI_TEST_PRECOMPILED_HEADERS}
      LIBS Qt6::Core Qt6::Gui Qt6::Widgets GTest::gtest GTest::gmock)
  else()
    message(FATAL_ERROR "no precompiled-header layer ${layer}")
  endif()
endfunction()

# kx_links(<out> <target> <regex>)
# Whether the target links a library whose name matches, itself or through
# what it links.
function(kx_links out target regex)
  set(${out} FALSE PARENT_SCOPE)
  get_target_property(todo ${target} LINK_LIBRARIES)
  set(seen)
  while(todo)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT item OR item IN_LIST seen OR item MATCHES "^\\$<" OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "${regex}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
endfunction()

# kx_moc_only_where_needed(<target>)
# Turns AUTOMOC off for a target none of whose sources, nor the headers beside
# them, declares a Qt object: most have none, and each such target would still
# run moc's scan and compile an empty file. Called when the whole tree has been
# read, so sources added to a target later count too.
function(kx_moc_only_where_needed target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE path)
    set(files ${path})
    if(path MATCHES "\\.(cpp|cxx|cc)$")
      string(REGEX REPLACE "\\.[^.]*$" "" stem ${path})
      list(APPEND files ${stem}.h ${stem}.hpp ${stem}_p.h)
    endif()
    foreach(file IN LISTS files)
      if(EXISTS ${file})
        file(STRINGS ${file} declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(declares)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# kx_apply_defaults(<target> [LAYER lib|test])
# A library, tool or program that links Qt Widgets gets the "gui" header, a
# test that links the GUI fixture the "guitest" one; link the target's
# libraries first.
function(kx_apply_defaults target)
  cmake_parse_arguments(ARG "" "LAYER" "" ${ARGN})
  if(NOT ARG_LAYER)
    set(ARG_LAYER lib)
  endif()
  if(ARG_LAYER STREQUAL "lib")
    kx_links(widgets ${target} "^Qt6?::Widgets$")
    if(widgets)
      set(ARG_LAYER gui)
    endif()
  elseif(ARG_LAYER STREQUAL "test")
    kx_links(fixture ${target} "^kx_test_support_gui$")
    if(fixture OR target STREQUAL "kx_test_support_gui")
      set(ARG_LAYER guitest)
    endif()
  endif()
  kx_use_pch_layer(${ARG_LAYER})
  target_compile_options(${target} PRIVATE ${KX_WARNINGS})
  if(ARG_LAYER MATCHES "test$")
    # The path forms of the program's file calls are deprecated so that no
    # program calls a new one (platform/core/ByPath.h); a test makes and
    # reads its fixtures by path in its own scratch folder.
    target_compile_options(${target} PRIVATE -Wno-deprecated-declarations)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_precompile_headers(${target} REUSE_FROM kx_pch_${ARG_LAYER})
  # (A deferred call reads its arguments when it runs: the name goes in now.)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL kx_moc_only_where_needed [[${target}]])")
endfunction()

# kx_add_library(<name> SOURCES ... [LIBS ...])
# A library of one source folder; its headers are included as "<folder>/<File>.h"
# from the repository root. That root is one include folder for all, so the
# layer check (tests/layers) is what keeps a library to the headers of the
# libraries it links.
function(kx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(KX_FUZZ AND ARG_LIBS)
    list(REMOVE_ITEM ARG_LIBS ${KX_FUZZ_LEFT_OUT})
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  kx_apply_defaults(${name})
endfunction()

# kx_add_test(<name> [GUI] SOURCES ... [LIBS ...])
# A GoogleTest program; every test case becomes its own ctest test, so cases
# run in parallel, each in a fresh process. GUI programs get a widgets
# application object (offscreen) and the GUI fixture of tests/support.
function(kx_add_test name)
  if(KX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_GUI)
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:kx_gui_test_main>)
    target_link_libraries(${name} PRIVATE kx_test_support_gui)
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE kx_test_support ${ARG_LIBS})
  kx_apply_defaults(${name} LAYER test)
  # Loaded into each suite's run (cmake/GoogleTestCaseRun.cmake).
  add_dependencies(${name} kx_link_check_shim)
  # Each case takes one "cpu" slot where ctest is given a resource file
  # (scripts/test: one slot per core), so that the end-to-end cases, which
  # mostly wait, can run beside as many cases as there are cores.
  kx_discover_gtest_cases(${name} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${KX_TEST_PYTHON_DIR}"
    RESOURCE_GROUPS cpu:1)
endfunction()

# kx_plain_test_temporary(<test>...)
# A test that is no GoogleTest suite (a script's, a fuzz target's replay)
# keeps its temporary files beneath the build tree, in a folder the fixture
# kx_temporary makes before it runs, never in the machine's /tmp.
set(KX_PLAIN_TEMPORARY ${CMAKE_BINARY_DIR}/t/plain)
function(kx_plain_test_temporary)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "TMPDIR=set:${KX_PLAIN_TEMPORARY}")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED kx_temporary)
  endforeach()
endfunction()

# kx_add_fuzz_target(<reader> SOURCES ... [LIBS ...])
# The sources define LLVMFuzzerTestOneInput. In the fuzz tree this is a
# libFuzzer program run for KX_FUZZ_SECONDS under the label "fuzz", starting
# from the seeds in fuzz-seeds/<reader>/ (made by kx_fuzz_seeds from the
# fixture kit, see tests/fuzz), the corpus it grew before and its findings;
# findings are written to tests/fuzz/<reader>-crashes/. In the ordinary tree
# the same code replays the seeds and the findings as an ordinary test, which
# fails when the reader has no seeds.
function(kx_add_fuzz_target reader)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(crashes ${PROJECT_SOURCE_DIR}/tests/fuzz/${reader}-crashes)
  set(seeds ${CMAKE_BINARY_DIR}/fuzz-seeds/${reader})
  set_property(GLOBAL APPEND PROPERTY KX_FUZZ_SEED_DIRS ${seeds})
  if(KX_FUZZ)
    set(exe fuzz-${reader})
    if(NOT TARGET kx_fuzz_quiet)
      add_library(kx_fuzz_quiet OBJECT ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzQuiet.cpp)
      target_link_libraries(kx_fuzz_quiet PRIVATE platform_core)
      target_compile_options(kx_fuzz_quiet PRIVATE ${KX_WARNINGS})
      set_target_properties(kx_fuzz_quiet PROPERTIES AUTOMOC OFF)
    endif()
    add_executable(${exe} ${ARG_SOURCES})
    target_link_libraries(${exe} PRIVATE kx_fuzz_quiet ${ARG_LIBS})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_compile_options(${exe} PRIVATE ${KX_WARNINGS})
    set_target_properties(${exe} PROPERTIES AUTOMOC OFF)
    add_dependencies(kx_fuzz ${exe})
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${reader})
    file(MAKE_DIRECTORY ${corpus} ${crashes})
    add_test(NAME fuzz.${reader}
      COMMAND ${exe} -max_total_time=${KX_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -artifact_prefix=${crashes}/ ${corpus} ${seeds} ${crashes})
    set_tests_properties(fuzz.${reader} PROPERTIES LABELS fuzz TIMEOUT 600)
    kx_plain_test_temporary(fuzz.${reader})
  else()
    set(exe fuzz-replay-${reader})
    add_executable(${exe} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC OFF)
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
    kx_apply_defaults(${exe})
    # The seeds are made with the replayer (kx_fuzz_seeds, tests/fuzz).
    add_dependencies(${exe} kx_fuzz_seeds)
    add_test(NAME fuzz-replay.${reader} COMMAND ${exe} ${seeds} ${crashes})
    kx_plain_test_temporary(fuzz-replay.${reader})
  endif()
endfunction()

# kx_add_tool(<name> MACPATH <macOS path> SOURCES ... [LIBS ...])
# A stand-in for a macOS command-line tool, built into the toolbox at the path the
# real tool has on macOS (MACPATH /usr/bin/ditto → build/toolbox/usr/bin/ditto),
# where the tool resolver finds it; kx_toolbox builds them all.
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
  add_dependencies(kx_toolbox ${target})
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
