# The address and undefined-behaviour sanitizers of the asan preset, on their own target.
# pv_apply_sanitizers() links it into every library and program defined under the given folders,
# so a new target is covered without remembering to ask for it.
option(PV_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
add_library(pv_sanitizers INTERFACE)
if(PV_SANITIZE)
  # float-cast-overflow by name: GCC's "undefined" leaves it out, and a stored 1e300 read as an
  # int is exactly such an overflow.
  target_compile_options(pv_sanitizers INTERFACE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(pv_sanitizers INTERFACE -fsanitize=address,undefined,float-cast-overflow)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang 14's function-type check breaks the code of coroutines that hold lambdas ("Cannot
    # represent a difference across sections"); the rest of "undefined" stays on.
    target_compile_options(pv_sanitizers INTERFACE -fno-sanitize=function)
  endif()
endif()

function(pv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    pv_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(pv_apply_sanitizers)
  pv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${t} PRIVATE pv_sanitizers)
    endif()
  endforeach()
endfunction()
