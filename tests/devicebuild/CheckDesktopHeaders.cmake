# Fails when a source outside engine/platform includes a header that exists on desktops only.
# Run as: cmake -DROOT=<source tree> -P CheckDesktopHeaders.cmake
set(desktop_only
  "libsecret/" "X11/" "GL/gl\\.h" "GL/glx\\.h" "GL/glext\\.h" "gtk/" "gio/" "glib\\.h" "glib-object\\.h"
  "wayland-" "xcb/" "systemd/")
string(JOIN "|" pattern ${desktop_only})
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/app/*.cpp ${ROOT}/app/*.h ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h)
set(faults "")
foreach(src IN LISTS sources)
  if(src MATCHES "^engine/platform/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${pattern})")
  foreach(line IN LISTS lines)
    string(APPEND faults "  ${src}: ${line}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Desktop-only headers outside engine/platform (move the call behind engine/core/Platform.h):\n${faults}")
endif()
list(LENGTH sources n)
message(STATUS "${n} sources outside engine/platform include no desktop-only header")
