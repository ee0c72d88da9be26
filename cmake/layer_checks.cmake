# The layers link downward only. A static library alone does not show it: a program takes from
# a library only the objects it needs, and a name that a lower layer takes from a higher one is
# found whenever the program links the higher layer anyway. So each layer is also linked whole
# into a program of its own, with nothing but the libraries it links itself: a name that one of
# its files takes from a layer above is missing there, and the build fails on it.

# A program that is never run: every object of the LAYER libraries, linked whole.
function(velmora_layer_link_check name)
  cmake_parse_arguments(CHECK "" "" "LAYER;SOURCES" ${ARGN})
  add_executable(${name} ${CHECK_SOURCES})
  string(JOIN "," whole ${CHECK_LAYER})
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${whole}>")
  # A library of the layer that another one links normally is still linked whole.
  set_property(TARGET ${name} PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${whole}")
  velmora_target_options(${name})
endfunction()

if(WIN32)
  set(VelmoraLinkCheckMain ${PROJECT_SOURCE_DIR}/tests/layers/link_check_main.cpp)
  velmora_layer_link_check(velmora_motion_link_check
    LAYER velmora_motion velmora_motion_core velmora_timer_clock
    SOURCES ${VelmoraLinkCheckMain})
  velmora_layer_link_check(velmora_render_link_check
    LAYER velmora_render velmora_render_core velmora_bmp_decode
    SOURCES ${VelmoraLinkCheckMain})
  # The top layer holds everything of the program but WinMain, so it links alone too.
  velmora_layer_link_check(velmora_app_link_check
    LAYER velmora_app
    SOURCES ${VelmoraLinkCheckMain})

  # The check itself is checked: a file linked as part of motion that uses a name of render and
  # one of app must fail to link, and on those two names. It is built by this test only.
  add_library(velmora_motion_reaching_up STATIC EXCLUDE_FROM_ALL
    ${PROJECT_SOURCE_DIR}/tests/layers/motion_reaching_up.cpp)
  target_link_libraries(velmora_motion_reaching_up PUBLIC velmora_motion)
  velmora_target_options(velmora_motion_reaching_up)
  velmora_layer_link_check(velmora_motion_reaching_up_check
    LAYER velmora_motion_reaching_up velmora_motion velmora_motion_core velmora_timer_clock
    SOURCES ${VelmoraLinkCheckMain})
  set_target_properties(velmora_motion_reaching_up_check PROPERTIES EXCLUDE_FROM_ALL ON)
  add_test(NAME layers.motion_reaching_up_fails_to_link
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCONFIG=$<CONFIG>
            -DTARGET=velmora_motion_reaching_up_check "-DNAMES=SpinAngles;WindowActive"
            -P ${PROJECT_SOURCE_DIR}/tests/layers/expect_link_failure.cmake)
  # It runs the build tool in this build tree, as the package test does: one at a time.
  set_tests_properties(layers.motion_reaching_up_fails_to_link PROPERTIES
    RESOURCE_LOCK velmora_build_tree TIMEOUT 300)
endif()
