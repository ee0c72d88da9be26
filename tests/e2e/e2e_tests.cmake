# The real velmora.exe, started under Wine on X servers of its own and driven through XTest
# like a user would. tests/e2e/e2e_cases.py holds the cases (run by Debian's Python with
# python3-xlib and python3-pil); each is one ctest test.
velmora_wine_program(window_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)

set(VELMORA_E2E_PYTHON /usr/bin/python3)
set(VELMORA_E2E_CASES ${CMAKE_CURRENT_LIST_DIR}/e2e_cases.py)
execute_process(
  COMMAND ${VELMORA_E2E_PYTHON} ${VELMORA_E2E_CASES} --list
  OUTPUT_VARIABLE velmora_e2e_names
  RESULT_VARIABLE velmora_e2e_listed
  ERROR_QUIET)
if(NOT velmora_e2e_listed EQUAL 0)
  message(WARNING "The end-to-end cases need ${VELMORA_E2E_PYTHON} with python3-xlib and "
                  "python3-pil: end-to-end tests skipped")
  return()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELMORA_E2E_CASES})

string(REGEX MATCHALL "[a-z0-9_]+" velmora_e2e_names "${velmora_e2e_names}")

# A case as the test NAME; LABEL is "e2e" on the default driver, a driver leg's name else.
function(velmora_e2e_test name case label)
  add_test(NAME ${name}
    COMMAND ${VELMORA_E2E_PYTHON} ${VELMORA_E2E_CASES} --build-dir ${CMAKE_BINARY_DIR}
            --time-limit 100 ${case}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # Cases of one screen kind share a Wine prefix, so they take turns; the two kinds may
  # run side by side.
  if(case MATCHES "^fullscreen_(switch|at_start)$")
    set(lock velmora_e2e_800x600x16)
  else()
    set(lock velmora_e2e_1024x768x24)
  endif()
  # The case's own limit ends it cleanly, with a line; ctest's TIMEOUT is the guard behind it.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${lock} TIMEOUT 120 LABELS ${label})
endfunction()

foreach(case IN LISTS velmora_e2e_names)
  velmora_e2e_test(e2e.${case} ${case} e2e)
endforeach()
foreach(leg IN LISTS VELMORA_DRIVER_LEGS)
  foreach(case IN LISTS VELMORA_LEG_E2E_CASES_${leg})
    if(NOT case IN_LIST velmora_e2e_names)
      message(FATAL_ERROR "The ${leg} leg names an end-to-end case that does not exist: ${case}")
    endif()
    velmora_e2e_test(${leg}.e2e.${case} ${case} ${leg})
    velmora_leg_test(${leg} ${leg}.e2e.${case})
  endforeach()
endforeach()
