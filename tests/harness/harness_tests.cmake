# The harness's own tests: wine-exec's verdict on a program that ends, hangs or is killed,
# the session's care with X servers and processes it did not start, and the making of Wine
# prefixes
# (tests/harness/wine_exec_test.sh; each case one ctest test).
velmora_wine_program(stuck_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/stuck_program.cpp)

set(VELMORA_HARNESS_TEST ${CMAKE_CURRENT_LIST_DIR}/wine_exec_test.sh)
foreach(case exit_status owner_gone sigint_ignored hostile_values time_out stopped killed start_retried
             ctest_time_out foreign_xvfb stale_entry xvfb_error interrupted_by_sigint
             interrupted_by_sigterm interrupted_plain owner_killed group_killed all_killed leftovers
             prefix_unready prefix_stamp)
  add_test(NAME harness.${case}
    COMMAND bash ${VELMORA_HARNESS_TEST} --build-dir ${CMAKE_BINARY_DIR}
            --program $<TARGET_FILE:stuck_program> ${case})
  # The same scripts in every build: tools/test runs them once (label once_per_run).
  set_tests_properties(harness.${case} PROPERTIES FIXTURES_REQUIRED wine_session TIMEOUT 90
    LABELS "harness;once_per_run")
endforeach()
