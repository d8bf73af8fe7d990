# Fails the configure step when a core library reaches Qt: by linking a Qt or
# QCustomPlot target itself, or through another target that does (such as
# jov_platform_ui). Core libraries are named jov_<folder>_core or jov_<folder>;
# windows live in targets of their own, declared with jov_gui_library.

# True in `out` when `target` or anything it links, followed through targets
# of this project, is Qt, QCustomPlot or a window library.
function(jov_reaches_qt target out)
  set(queue ${target})
  set(seen "")
  set(found "")
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_property(gui_targets GLOBAL PROPERTY JOV_GUI_TARGETS)
    if(current MATCHES "^Qt[0-9]*::" OR current MATCHES "QCustomPlot" OR current IN_LIST gui_targets)
      set(found ${current})
      break()
    endif()
    if(TARGET ${current})
      get_target_property(imported ${current} IMPORTED)
      if(NOT imported)
        get_target_property(links ${current} LINK_LIBRARIES)
        if(links)
          list(APPEND queue ${links})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(jov_check_core_without_qt)
  get_property(targets GLOBAL PROPERTY JOV_CORE_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      jov_reaches_qt(${link} found)
      if(found)
        message(FATAL_ERROR "Core target ${target} must not reach Qt: it links ${link}, which brings ${found}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Declares a core library: registers it for the Qt check above. Where the
# programs are built, the core is compiled position-independent: the viewer
# links it as one shared library (see viewer/app). Nothing interposes its
# functions, so calls within it may bind directly.
function(jov_core_library name)
  add_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY JOV_CORE_TARGETS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(JOV_BUILD_GUI)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  endif()
endfunction()

# Declares a library of windows (Qt allowed); no core library may link it.
function(jov_gui_library name)
  add_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY JOV_GUI_TARGETS ${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  jov_precompile_window_headers(${name})
endfunction()

# Precompiles `headers` once per kind of target: the first target of a
# kind parses them, every later one of that kind reuses its result. Targets
# of one kind are compiled with the same options, which a reused header
# needs (GCC says so with -Winvalid-pch, and parses the headers anew).
function(jov_share_precompiled_headers name kind)
  get_property(first GLOBAL PROPERTY JOV_PRECOMPILED_${kind})
  if(first)
    target_precompile_headers(${name} REUSE_FROM ${first})
  else()
    set_property(GLOBAL PROPERTY JOV_PRECOMPILED_${kind} ${name})
    target_precompile_headers(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# Qt's and QCustomPlot's headers take most of a window source's compile
# time: the window libraries parse them once between them.
function(jov_precompile_window_headers name)
  if(TARGET Qt6::Widgets AND TARGET QCustomPlotQt6::QCustomPlotQt6)
    jov_share_precompiled_headers(${name} WINDOW_LIBRARY <QtWidgets> <qcustomplot.h>)
  endif()
endfunction()

# A program (not a test): built into the one program folder.
function(jov_program name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${JOV_PROGRAM_FOLDER}")
endfunction()

# Declares a program with windows.
function(jov_gui_program name)
  add_executable(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY JOV_GUI_TARGETS ${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  jov_program(${name})
endfunction()

# Test sources are mostly GoogleTest's macros: they are compiled for speed of
# the build, not of the code (the libraries under test keep their own
# optimisation), with line tables only, which is all a failure's stack trace
# needs. The sanitizer tree compiles them without optimisation.
if(JOV_SANITIZE)
  set(JOV_TEST_COMPILE_OPTIONS -O0 -g1)
else()
  set(JOV_TEST_COMPILE_OPTIONS -O1 -g1)
endif()
# What every test runs with: HOME and the XDG folders in a scratch folder, so
# no test touches the real user's files, and a German locale, so number and
# date texts prove they do not follow the C locale.
set(JOV_TEST_ENVIRONMENT
  HOME=${CMAKE_BINARY_DIR}/test-home
  XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config
  XDG_DOCUMENTS_DIR=${CMAKE_BINARY_DIR}/test-home/Documents
  XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-home/run
  LC_ALL=de_DE.UTF-8)

# Registers the tests of an executable with CTest, each with the environment
# entries given (NAME=value). gtest_discover_tests would split a list given
# as a property value into separate arguments, so the environment is set by
# a script of our own that CTest runs after the discovered tests are
# declared (<name>_TESTS lists them there).
function(jov_discover_tests name)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  list(JOIN ARGN ";" environment)
  file(WRITE "${script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# A GoogleTest executable registered with CTest.
function(jov_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_options(${name} PRIVATE ${JOV_TEST_COMPILE_OPTIONS})
  jov_share_precompiled_headers(${name} TEST <gtest/gtest.h> <string> <vector> <memory> <functional>)
  jov_discover_tests(${name} ${JOV_TEST_ENVIRONMENT})
endfunction()

# A GoogleTest executable of window tests: real widgets on Qt's offscreen
# platform (its main sets QT_QPA_PLATFORM when unset, so test discovery needs
# no display). Under LeakSanitizer, the suppressions name system libraries
# only.
function(jov_gui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY JOV_GUI_TARGETS ${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} jov_gui_test_main GTest::gtest Qt6::Test Threads::Threads)
  target_compile_options(${name} PRIVATE ${JOV_TEST_COMPILE_OPTIONS})
  # Qt's test target names each test's folders in QT_TESTCASE_BUILDDIR and
  # QT_TESTCASE_SOURCEDIR, for QFINDTESTDATA, which these tests do not use:
  # defined per folder, they would keep any two tests from sharing headers.
  target_compile_options(${name} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  if(TARGET Qt6::Widgets AND TARGET QCustomPlotQt6::QCustomPlotQt6)
    jov_share_precompiled_headers(${name} WINDOW_TEST <QtWidgets> <qcustomplot.h> <QtTest> <gtest/gtest.h>)
  endif()
  jov_discover_tests(${name} ${JOV_TEST_ENVIRONMENT}
    QT_QPA_PLATFORM=offscreen
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/gui/lsan.supp
    JOV_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screens)
endfunction()
