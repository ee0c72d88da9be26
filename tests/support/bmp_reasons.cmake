# Why the BMP decoder refuses a file, for CMake-run cases, read from the one table of the
# reasons (bmp_reasons.def), so that they expect the same words as the decoder tests.
set(VelmoraBmpReasons ${CMAKE_CURRENT_LIST_DIR}/bmp_reasons.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VelmoraBmpReasons})

# Sets VARIABLE to the text of the row BMP_REASON(NAME, "...").
function(velmora_bmp_reason name variable)
  file(STRINGS ${VelmoraBmpReasons} rows REGEX "^BMP_REASON\\(${name}, ")
  list(LENGTH rows count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "bmp_reasons.def has ${count} rows named ${name}, not one")
  endif()
  if(NOT rows MATCHES "^BMP_REASON\\(${name}, \"([^\"\\\\]*)\"\\)$")
    message(FATAL_ERROR "bmp_reasons.def: the row ${name} is not one plain ASCII literal")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
