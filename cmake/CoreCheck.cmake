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

# Declares a core library: registers it for the Qt check above.
function(jov_core_library name)
  add_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY JOV_CORE_TARGETS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Declares a library of windows (Qt allowed); no core library may link it.
function(jov_gui_library name)
  add_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY JOV_GUI_TARGETS ${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Declares a program with windows.
function(jov_gui_program name)
  add_executable(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY JOV_GUI_TARGETS ${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()
# A GoogleTest executable registered with CTest. Tests run with HOME and the
# XDG folders pointed at a scratch folder, so no test touches the real user's
# files.
function(jov_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT
      "HOME=${CMAKE_BINARY_DIR}/test-home;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config;XDG_DOCUMENTS_DIR=${CMAKE_BINARY_DIR}/test-home/Documents;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-home/run;LC_ALL=de_DE.UTF-8")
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
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT
      "HOME=${CMAKE_BINARY_DIR}/test-home;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config;XDG_DOCUMENTS_DIR=${CMAKE_BINARY_DIR}/test-home/Documents;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-home/run;LC_ALL=de_DE.UTF-8;QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/gui/lsan.supp;JOV_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screens")
endfunction()
