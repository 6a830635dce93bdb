# Run by CTest: installs the build into PREFIX, then starts the installed program headless from
# another working folder and checks that it ran its frames on the installed scene content.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

foreach(file bin/partsview bin/partsview-server share/partsview/assets/scenes share/applications/partsview.desktop
             share/icons/hicolor/scalable/apps/partsview.svg)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/partsview.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=partsview")
  message(FATAL_ERROR "the desktop entry starts '${exec}', not the installed partsview")
endif()

set(run_dir ${PREFIX}/run)
file(MAKE_DIRECTORY ${run_dir})
execute_process(COMMAND ${PREFIX}/bin/partsview --headless --frames 10 --data-dir ${run_dir}/data
                WORKING_DIRECTORY ${run_dir} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed partsview exited with ${status}:\n${out}${err}")
endif()
file(REAL_PATH ${PREFIX}/share/partsview/assets assets)
string(FIND "${err}" "[PartsView] Scene content from ${assets}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the installed partsview did not read its content from ${assets}:\n${err}")
endif()
string(FIND "${err}" "[SceneManager]" scene_error)
if(NOT scene_error EQUAL -1)
  message(FATAL_ERROR "the installed partsview could not load its first scene:\n${err}")
endif()
message(STATUS "installed partsview ran from ${PREFIX}")
