# The layer link checks (cmake/layer_checks.cmake) are themselves checked: a file linked as
# part of motion that uses a name of render and one of app must fail to link, and on those two
# names. It is built by this test only.
add_library(velmora_motion_reaching_up STATIC EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_LIST_DIR}/motion_reaching_up.cpp)
target_link_libraries(velmora_motion_reaching_up PUBLIC velmora_motion)
velmora_target_options(velmora_motion_reaching_up)
velmora_layer_link_check(velmora_motion_reaching_up_check
  LAYER velmora_motion_reaching_up velmora_motion velmora_motion_core velmora_timer_clock
  SOURCES ${VelmoraLinkCheckMain})
set_target_properties(velmora_motion_reaching_up_check PROPERTIES EXCLUDE_FROM_ALL ON)
add_test(NAME layers.motion_reaching_up_fails_to_link
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCONFIG=$<CONFIG>
          -DTARGET=velmora_motion_reaching_up_check "-DNAMES=SpinAngles;WindowActive"
          -P ${CMAKE_CURRENT_LIST_DIR}/expect_link_failure.cmake)
# It runs the build tool in this build tree, as the package test does: one at a time.
set_tests_properties(layers.motion_reaching_up_fails_to_link PROPERTIES
  RESOURCE_LOCK velmora_build_tree TIMEOUT 300)
