# cmake -DBUILD_TREE=... -DPREFIX=... -DDEVICETOOL=... -DVIEWER=... -DJOVDIAG=... -P install_check.cmake
function(expect_beside a b)
  get_filename_component(folder_a "${a}" DIRECTORY)
  get_filename_component(folder_b "${b}" DIRECTORY)
  if(NOT folder_a STREQUAL folder_b)
    message(FATAL_ERROR "${a} and ${b} are not in one folder")
  endif()
endfunction()

function(expect_program path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "no program ${path}")
  endif()
  execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${path} is not executable")
  endif()
endfunction()

# The build tree: one folder, where the device tool looks for the viewer.
expect_beside("${DEVICETOOL}" "${VIEWER}")
expect_beside("${DEVICETOOL}" "${JOVDIAG}")
get_filename_component(built "${DEVICETOOL}" DIRECTORY)
if(NOT built STREQUAL "${BUILD_TREE}/bin")
  message(FATAL_ERROR "the programs are built into ${built}, not ${BUILD_TREE}/bin")
endif()

# The installed programs (stripped: only where they lie is checked).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_TREE}" --prefix "${PREFIX}" --strip
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
foreach(program jovPXN420 jov420_Joltscope jovdiag)
  expect_program("${PREFIX}/bin/${program}")
endforeach()
# The viewer's libraries where the installed viewer looks for them, and the
# installed viewer starts with them: still running after a few seconds
# (timeout's 124), not ended by a library it cannot load.
foreach(library libjov_viewer_runtime.so libjov420_Joltscope_windows.so)
  if(NOT EXISTS "${PREFIX}/lib/jov420/${library}")
    message(FATAL_ERROR "no ${PREFIX}/lib/jov420/${library}")
  endif()
endforeach()
set(scratch "${PREFIX}/scratch-home")
file(MAKE_DIRECTORY "${scratch}/.config" "${scratch}/run")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "HOME=${scratch}"
                        "XDG_CONFIG_HOME=${scratch}/.config" "XDG_RUNTIME_DIR=${scratch}/run"
                        timeout 5 "${PREFIX}/bin/jov420_Joltscope"
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT code EQUAL 124)
  message(FATAL_ERROR "the installed viewer ended at once (${code}): ${output}")
endif()
# The installed diagnostic tool runs on its own.
execute_process(COMMAND "${PREFIX}/bin/jovdiag" version RESULT_VARIABLE code OUTPUT_VARIABLE version)
if(NOT code EQUAL 0 OR NOT version MATCHES "\"version\"")
  message(FATAL_ERROR "the installed jovdiag did not tell its version (${code}): ${version}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
