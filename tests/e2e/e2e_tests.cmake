# The real velmora.exe, started under Wine and driven through XTest like a user would.
# tests/e2e/e2e_cases.py holds the cases (run by Debian's Python with python3-xlib and
# python3-pil); each is one ctest test, run inside a session of the launcher on the X screen
# that the case names.
velmora_wine_program(window_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)

# Tests that show windows on one X screen take turns there: on the default screen they share
# the display of the run's session with the other Windows tests that show windows, on another
# screen the nested session's prefix with the other tests of that screen.
function(velmora_screen_lock test screen)
  if(screen STREQUAL VELMORA_SCREEN)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK wine_display)
  else()
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK velmora_screen_${screen})
  endif()
endfunction()

set(VELMORA_E2E_PYTHON /usr/bin/python3)
set(VELMORA_E2E_CASES ${CMAKE_CURRENT_LIST_DIR}/e2e_cases.py)
execute_process(
  COMMAND ${VELMORA_E2E_PYTHON} ${VELMORA_E2E_CASES} --list
  OUTPUT_VARIABLE velmora_e2e_listing
  RESULT_VARIABLE velmora_e2e_listed
  ERROR_QUIET)
if(NOT velmora_e2e_listed EQUAL 0)
  message(WARNING "The end-to-end cases need ${VELMORA_E2E_PYTHON} with python3-xlib and "
                  "python3-pil: end-to-end tests skipped")
  return()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELMORA_E2E_CASES})

# "NAME SCREEN" a line: each case's X screen ("default": VELMORA_SCREEN), kept as
# velmora_e2e_screen_NAME.
string(REPLACE " default" " ${VELMORA_SCREEN}" velmora_e2e_listing "${velmora_e2e_listing}")
string(REGEX MATCHALL "[a-z0-9_]+ [0-9]+x[0-9]+x[0-9]+" velmora_e2e_lines "${velmora_e2e_listing}")
set(velmora_e2e_names)
foreach(line IN LISTS velmora_e2e_lines)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 case)
  list(GET fields 1 velmora_e2e_screen_${case})
  list(APPEND velmora_e2e_names ${case})
endforeach()

# A case as the test NAME; LABEL is "e2e" on the default driver, a driver leg's name else.
function(velmora_e2e_test name case label)
  set(screen ${velmora_e2e_screen_${case}})
  add_test(NAME ${name}
    COMMAND ${WINE_SESSION} --screen ${screen} --
            ${VELMORA_E2E_PYTHON} ${VELMORA_E2E_CASES} --build-dir ${CMAKE_BINARY_DIR}
            --time-limit 100 ${case}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # The case's own limit ends it cleanly, with a line; ctest's TIMEOUT is the guard behind it.
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_session TIMEOUT 120
    LABELS ${label})
  velmora_screen_lock(${name} ${screen})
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

# The client's own guards: outside a Wine session, and in a session of the wrong screen, a
# case fails at once, saying how to start it.
add_test(NAME e2e.guard.outside_a_session
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WINEPREFIX --unset=VELMORA_WINE_LOCALE
          --unset=VELMORA_SCREEN --unset=VELMORA_KEPT_WINEDEBUG ${VELMORA_E2E_PYTHON} ${VELMORA_E2E_CASES} --build-dir ${CMAKE_BINARY_DIR}
          --time-limit 30 window_at_start
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(e2e.guard.outside_a_session PROPERTIES TIMEOUT 60 LABELS e2e
  PASS_REGULAR_EXPRESSION
  "FAILED after [0-9.]+ s: DISPLAY, WINEPREFIX, VELMORA_WINE_LOCALE, VELMORA_SCREEN, VELMORA_KEPT_WINEDEBUG not set: run this inside")
add_test(NAME e2e.guard.wrong_screen
  COMMAND ${WINE_SESSION} --screen ${VELMORA_SCREEN} --
          ${VELMORA_E2E_PYTHON} ${VELMORA_E2E_CASES} --build-dir ${CMAKE_BINARY_DIR}
          --time-limit 30 fullscreen_switch
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(e2e.guard.wrong_screen PROPERTIES FIXTURES_REQUIRED wine_session TIMEOUT 60
  LABELS e2e PASS_REGULAR_EXPRESSION
  "FAILED after [0-9.]+ s: the session's X screen is ${VELMORA_SCREEN}, this needs 800x600x16")
velmora_screen_lock(e2e.guard.wrong_screen ${VELMORA_SCREEN})
