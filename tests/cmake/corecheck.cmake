# Configures the probe project once per way a core library could reach Qt,
# and once without: only the clean one may configure.
foreach(link none ui through-core qcustomplot)
  set(dir ${WORK_DIR}/corecheck-${link})
  file(REMOVE_RECURSE ${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${JOV_SOURCE_DIR}/tests/cmake/corecheck -B ${dir} -G Ninja
            -DJOV_SOURCE_DIR=${JOV_SOURCE_DIR} -DJOV_CORE_LINK=${link}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(link STREQUAL "none")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the clean probe failed to configure:\n${err}")
    endif()
  elseif(result EQUAL 0 OR NOT err MATCHES "must not reach Qt")
    message(FATAL_ERROR "a core library linking '${link}' was not refused:\n${err}")
  endif()
endforeach()
message(STATUS "core check refuses every way to Qt")
