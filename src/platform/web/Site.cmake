# The web page: the layer, and the static site in build/<preset>/site:
# index.html, ornavel.js and ornavel.wasm.gz (the program ornavel_web, made
# in app/web: the core, the shared emulation and this layer, built with
# asyncify so that its blocking loop can give the page its turn; packed with
# gzip), together at most 64 KiB.
add_library(ornavel_platform_web STATIC WebPlatform.cpp)
target_link_libraries(ornavel_platform_web PUBLIC ornavel_src_headers ornavel_platform_web_core
                      ornavel_platform_emulation)
# The C library's formatting for the page's program, linked into it as an
# object so that it stands in for the library's own.
add_library(ornavel_platform_web_libc OBJECT WebLibc.cpp)
target_link_libraries(ornavel_platform_web_libc PRIVATE ornavel_src_headers)

find_program(ORNAVEL_TERSER terser)
if(NOT ORNAVEL_TERSER)
  message(FATAL_ERROR "terser is not installed (scripts/install-deps installs Debian's terser); "
                      "the page's script is minified with it")
endif()

set(_site ${CMAKE_BINARY_DIR}/site)
set(_page ${CMAKE_CURRENT_SOURCE_DIR}/page)
set(_pageFiles ${_page}/index.html ${_page}/ornavel.js ${_page}/worklet.js)
# The favicon: the 32-pixel icon, as the native build draws it from the logo.
set(_icon ${CMAKE_SOURCE_DIR}/src/assets/built/icon32.png)
add_custom_command(
  OUTPUT ${_site}/index.html ${_site}/ornavel.js ${_site}/ornavel.wasm.gz
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/site.py --page ${_page}
          --wasm $<TARGET_FILE:ornavel_web> --terser ${ORNAVEL_TERSER}
          --icon ${_icon} "--docs=${ORNAVEL_HOMEPAGE}#readme" --out ${_site}
  DEPENDS ornavel_web ${_pageFiles} ${_icon} ${CMAKE_CURRENT_SOURCE_DIR}/site.py
  COMMENT "Making the site in ${_site}"
  VERBATIM)
add_custom_target(ornavel_site ALL
  DEPENDS ${_site}/index.html ${_site}/ornavel.js ${_site}/ornavel.wasm.gz)
