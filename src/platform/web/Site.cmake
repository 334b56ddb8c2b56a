# The web page: the intro as ornavel.wasm (the core, the shared emulation and
# this layer, built with asyncify so that its blocking loop can give the page
# its turn), and the static site in build/<preset>/site: index.html,
# ornavel.js and ornavel.wasm, together at most 64 KiB.
add_library(ornavel_platform_web STATIC WebPlatform.cpp)
target_link_libraries(ornavel_platform_web PUBLIC ornavel_src_headers ornavel_platform_web_core
                      ornavel_platform_emulation)

# The imports of page/ornavel.js that pause the running thread.
set(_pausing WebYield WebWaitEvent WebIdleUntil WebSleep WebBlock WebWaveOpen)
list(TRANSFORM _pausing PREPEND "'env.")
list(TRANSFORM _pausing APPEND "'")
list(JOIN _pausing "," _pausing)

# Asyncify instruments every function that may be on the stack when a thread
# pauses, and takes every call through a pointer to be such a call. These
# call through pointers but never pause, nor does anything they call: the
# window procedure and its sending, the sound chain (the fill with its tick,
# the device notification), the allocator and the C++ library. Leaving them
# out keeps the program small and its sound chain fast; a function not named
# here is instrumented if it might pause, which costs room but never breaks.
set(_neverPause
  MainWindowProc* EmulationSendMessage* WebWaveDone
  WaveOutput::QueueNextBuffer* FillSoundBuffer*
  operator.new* std::*)
list(TRANSFORM _neverPause PREPEND "'")
list(TRANSFORM _neverPause APPEND "'")
list(JOIN _neverPause "," _neverPause)

add_executable(ornavel_web WebMain.cpp WebLibc.cpp)
set_target_properties(ornavel_web PROPERTIES OUTPUT_NAME ornavel SUFFIX .wasm
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(ornavel_web PRIVATE ornavel_intro_web)
target_link_options(ornavel_web PRIVATE
  # A bare module with our own imports and exports: the page is the runtime.
  --no-entry -sSTANDALONE_WASM -sERROR_ON_UNDEFINED_SYMBOLS=0 -sWARN_ON_UNDEFINED_SYMBOLS=0
  -sASYNCIFY "-sASYNCIFY_IMPORTS=[${_pausing}]" "-sASYNCIFY_REMOVE=[${_neverPause}]"
  -sMALLOC=emmalloc -sINITIAL_MEMORY=16MB -sTOTAL_STACK=1MB
  "-sEXPORTED_FUNCTIONS=[]")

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
  OUTPUT ${_site}/index.html ${_site}/ornavel.js ${_site}/ornavel.wasm
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/site.py --page ${_page}
          --wasm $<TARGET_FILE:ornavel_web> --terser ${ORNAVEL_TERSER}
          --icon ${_icon} "--docs=${ORNAVEL_HOMEPAGE}#readme" --out ${_site}
  DEPENDS ornavel_web ${_pageFiles} ${_icon} ${CMAKE_CURRENT_SOURCE_DIR}/site.py
  COMMENT "Making the site in ${_site}"
  VERBATIM)
add_custom_target(ornavel_site ALL
  DEPENDS ${_site}/index.html ${_site}/ornavel.js ${_site}/ornavel.wasm)
