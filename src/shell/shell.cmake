# ornavel_shell: entry sequence, window procedure, start-up, frame loop.
add_library(ornavel_shell STATIC ${CMAKE_CURRENT_LIST_DIR}/Shell.cpp)
