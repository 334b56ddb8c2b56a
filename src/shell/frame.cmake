# ornavel_frame: the frame buffer, the sine table and the decoded pictures,
# everything the effects draw with. Presentation.cpp is the only part that
# calls the platform; programs that never present leave it (and the platform
# library) out, since a static library only pulls in the objects it needs.
add_library(ornavel_frame STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FrameBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Presentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SineTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Images.cpp)
