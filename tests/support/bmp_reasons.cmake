# Why the BMP decoder refuses a file, for CMake-run cases, read from the one table of the
# reasons (bmp_reasons.def), so that they expect the same words as the decoder tests.
set(VelmoraBmpReasons ${CMAKE_CURRENT_LIST_DIR}/bmp_reasons.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VelmoraBmpReasons})

include(${CMAKE_CURRENT_LIST_DIR}/expected_texts.cmake)

# Sets VARIABLE to the text of the row BMP_REASON(NAME, "...").
function(velmora_bmp_reason name variable)
  velmora_table_text(${VelmoraBmpReasons} BMP_REASON ${name} value)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()
