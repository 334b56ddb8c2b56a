# The web build: Emscripten's own toolchain description, found where
# Debian's emscripten package puts it (or under EMSCRIPTEN_ROOT_PATH /
# $EMSCRIPTEN). Every emcc call needs NODE_PATH pointing at Debian's node
# modules; the web preset sets it.
set(_ornavel_emscripten_roots "${EMSCRIPTEN_ROOT_PATH}" "$ENV{EMSCRIPTEN}" /usr/share/emscripten
    /usr/lib/emscripten)
foreach(_root ${_ornavel_emscripten_roots})
  if(_root AND EXISTS "${_root}/cmake/Modules/Platform/Emscripten.cmake")
    set(EMSCRIPTEN_ROOT_PATH "${_root}")
    break()
  endif()
endforeach()
if(NOT EMSCRIPTEN_ROOT_PATH OR
   NOT EXISTS "${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "Emscripten is not installed (scripts/install-deps installs Debian's "
                      "emscripten; or set EMSCRIPTEN_ROOT_PATH)")
endif()
include("${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")

# wasm-ld, like every lld, finds a symbol in any archive on the line, and
# takes --start-group/--end-group as it is: the intro's link group works here
# as with GNU ld.
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN "LINKER:--start-group" "LINKER:--end-group")
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN_SUPPORTED TRUE)
