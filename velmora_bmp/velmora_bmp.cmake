# velmora-bmp, the picture checker for users: the program's own BMP decoder, as a tool for a
# POSIX machine (not part of the Windows build). It lands at the top of the build tree.
add_executable(velmora-bmp ${CMAKE_CURRENT_LIST_DIR}/velmora_bmp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_writer.cpp)
target_link_libraries(velmora-bmp PRIVATE velmora_bmp_decode)
target_include_directories(velmora-bmp PRIVATE ${VELMORA_GENERATED_DIR})
velmora_target_options(velmora-bmp)
