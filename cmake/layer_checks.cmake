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
  # The bottom: the shared state, the decoder and the boxes each link nothing of ours but
  # the boxes' code page.
  velmora_layer_link_check(velmora_state_link_check
    LAYER velmora_state
    SOURCES ${VelmoraLinkCheckMain})
  velmora_layer_link_check(velmora_bmp_decode_link_check
    LAYER velmora_bmp_decode
    SOURCES ${VelmoraLinkCheckMain})
  velmora_layer_link_check(velmora_boxes_link_check
    LAYER velmora_boxes velmora_code_page
    SOURCES ${VelmoraLinkCheckMain})
  velmora_layer_link_check(velmora_motion_link_check
    LAYER velmora_motion velmora_motion_core velmora_timer_clock
    SOURCES ${VelmoraLinkCheckMain})
  velmora_layer_link_check(velmora_render_link_check
    LAYER velmora_render velmora_render_core
    SOURCES ${VelmoraLinkCheckMain})
  # The top layer holds everything of the program but WinMain, so it links alone too.
  velmora_layer_link_check(velmora_app_link_check
    LAYER velmora_app
    SOURCES ${VelmoraLinkCheckMain})
endif()
