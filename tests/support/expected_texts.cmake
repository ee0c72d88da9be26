# The tests' expected texts for CMake-run cases, read from the one table of them
# (expected_texts.def), so that a case run by CMake expects the same words as the C++ and
# end-to-end tests. Only plain ASCII rows are read here: CMake has no C escapes.
set(VelmoraExpectedTexts ${CMAKE_CURRENT_LIST_DIR}/expected_texts.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VelmoraExpectedTexts})

# Sets VARIABLE to the text of the row EXPECTED_TEXT(NAME, "...").
function(velmora_expected_text name variable)
  file(STRINGS ${VelmoraExpectedTexts} rows REGEX "^EXPECTED_TEXT\\(${name}, \"")
  list(LENGTH rows count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected_texts.def has ${count} rows named ${name}, not one")
  endif()
  if(NOT rows MATCHES "^EXPECTED_TEXT\\(${name}, \"([^\"\\\\]*)\"\\)$")
    message(FATAL_ERROR "expected_texts.def: the row ${name} is not one plain ASCII literal")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
