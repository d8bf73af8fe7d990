# Fails the configure step when a core library links Qt. Core libraries are
# named jov_<folder>_core or jov_<folder>; windows live in targets of their own.
function(jov_check_core_without_qt)
  get_property(targets GLOBAL PROPERTY JOV_CORE_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links)
      foreach(link IN LISTS links)
        if(link MATCHES "^Qt[0-9]*::")
          message(FATAL_ERROR "Core target ${target} must not link ${link}")
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# Declares a core library: registers it for the Qt check above.
function(jov_core_library name)
  add_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY JOV_CORE_TARGETS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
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
