# ornavel_shell: entry sequence, window procedure, start-up, frame loop.
add_library(ornavel_shell STATIC ${CMAKE_CURRENT_LIST_DIR}/Shell.cpp)
# The Windows program takes no command line: its start-up loads the built-in
# module and nothing else.
if(ORNAVEL_WINDOWS_CROSS)
  target_compile_definitions(ornavel_shell PRIVATE ORNAVEL_BUILT_IN_MODULE_ONLY=1)
endif()
