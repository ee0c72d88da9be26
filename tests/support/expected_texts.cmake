# The tests' expected texts for CMake-run cases, read from the one table of them
# (expected_texts.def), so that a case run by CMake expects the same words as the C++ and
# end-to-end tests. Only plain ASCII rows are read here: CMake has no C escapes.
set(VelmoraExpectedTexts ${CMAKE_CURRENT_LIST_DIR}/expected_texts.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VelmoraExpectedTexts})

# Sets VARIABLE to the text of the row MACRO(NAME, "...") of the table TABLE (a .def file).
function(velmora_table_text table macro name variable)
  get_filename_component(file ${table} NAME)
  file(STRINGS ${table} rows REGEX "^${macro}\\(${name}, \"")
  list(LENGTH rows count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${file} has ${count} rows named ${name}, not one")
  endif()
  if(NOT rows MATCHES "^${macro}\\(${name}, \"([^\"\\\\]*)\"\\)$")
    message(FATAL_ERROR "${file}: the row ${name} is not one plain ASCII literal")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Sets VARIABLE to the text of the row EXPECTED_TEXT(NAME, "...").
function(velmora_expected_text name variable)
  velmora_table_text(${VelmoraExpectedTexts} EXPECTED_TEXT ${name} value)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()
