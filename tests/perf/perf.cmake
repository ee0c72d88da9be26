# Measurement programs, run side by side by tools/bench and never by ctest (the F1 soak
# apart, below): a benchmark fails nothing. Both programs of a pair are built alike
# (options, static runtime, subsystem), so that a pair differs only in what is measured.

# The yardstick: two lit, textured cubes and nothing else, drawn by none of the program's code;
# it takes only the program's data (the cube table, the screen geometry).
add_library(velmora_bare_scene STATIC perf/bare_scene.cpp perf/first_frame_report.cpp)
target_include_directories(velmora_bare_scene PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velmora_bare_scene PUBLIC velmora_render_core velmora_message_pump opengl32
  glu32)
velmora_target_options(velmora_bare_scene)

# Frames per second: the program's RenderFrame and swap against the bare cubes.
velmora_wine_program(velmora_frame_loop
  SOURCES perf/velmora_frame_loop.cpp perf/frame_loop_run.cpp
  LIBRARIES velmora_test_support velmora_bare_scene)
velmora_wine_program(bare_frame_loop
  SOURCES perf/bare_frame_loop.cpp perf/frame_loop_run.cpp
  LIBRARIES velmora_bare_scene)

# Process start to first swapped frame, both GUI programs as velmora.exe is.
velmora_wine_program(velmora_first_frame GUI WINMAIN
  SOURCES perf/velmora_first_frame.cpp perf/first_frame_report.cpp
  LIBRARIES velmora_test_support)
velmora_wine_program(bare_first_frame GUI
  SOURCES perf/bare_first_frame.cpp
  LIBRARIES velmora_bare_scene)
velmora_wine_program(bare_first_frame_winmm GUI
  SOURCES perf/bare_first_frame.cpp
  LIBRARIES velmora_bare_scene winmm)
target_compile_definitions(bare_first_frame_winmm PRIVATE BARE_LOADS_WINMM)

# The F1 soak. It judges as well as measures, so a short run of it is also a test: on an X
# server of exactly 800x600x16, where every second opening switches the display mode for
# real, it fails on growth, on a display mode not restored and on any message box. Under
# Wine it says what its own counts cannot see.
velmora_wine_program(f1_soak
  SOURCES perf/f1_soak.cpp perf/process_counts.cpp perf/soak_verdict.cpp
  LIBRARIES velmora_test_support psapi ntdll)
set(SoakRun ${WINE_EXEC} --screen 800x600x16 $<TARGET_FILE:f1_soak> --switches 60)
# Each case: a name, the leak planted at every switch ("none" for the program alone), the
# exit status and the lines the output must hold.
set(SoakUnseen "not seen by the soak here: USER objects other than windows .*|\
not seen by the soak here: memory the OpenGL driver takes outside the Windows .*")
# The verdict line of a failed soak: the growing counters, in the soak's order, space-separated.
set(SoakGrowing "verdict after switch [0-9]+: GROWING: ([a-z_]+ )*")
set(SoakOthers "( [a-z_]+)*")
set(SoakCases
  "f1_soak|none|0|soak: passed|${SoakUnseen}"
  # One of each kind, lost at every switch and never released: the soak must fail on it
  # and name the counter that shows it. A noisy counter it names beside that one (the working
  # set, which Wine's own allocations move now and then) is no concern of these rows.
  "f1_soak_planted_brush|brush|1|${SoakGrowing}gdi${SoakOthers}|soak: FAILED: growing"
  "f1_soak_planted_window|window|1|${SoakGrowing}windows ([a-z_]+ )*user${SoakOthers}|soak: FAILED: growing"
  "f1_soak_planted_handle|handle|1|${SoakGrowing}handles${SoakOthers}|soak: FAILED: growing"
  "f1_soak_planted_key|key|1|${SoakGrowing}registry_keys${SoakOthers}|soak: FAILED: growing"
  "f1_soak_planted_allocation|allocation|1|${SoakGrowing}private_kb${SoakOthers}|soak: FAILED: growing")
foreach(case IN LISTS SoakCases)
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name leak exit)
  set(run ${SoakRun})
  if(NOT leak STREQUAL "none")
    list(APPEND run --plant-leak ${leak})
  endif()
  string(REPLACE ";" "|" run "${run}")
  string(REPLACE ";" "|" lines "${case}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${run}" -DEXPECT_EXIT=${exit} "-DEXPECT_LINES=${lines}"
            -P ${CMAKE_CURRENT_LIST_DIR}/check_soak.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # wine-exec gives every run on that screen the same prefix copy: one such run at a time.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK velmora_screen_800x600x16 TIMEOUT 120)
  # The planted rows judge the verdict, which is the same in every build: tools/test runs
  # them once (label once_per_run).
  if(NOT leak STREQUAL "none")
    set_tests_properties(${name} PROPERTIES LABELS once_per_run)
  endif()
endforeach()

add_custom_target(velmora_perf DEPENDS
  velmora_frame_loop bare_frame_loop velmora_first_frame bare_first_frame bare_first_frame_winmm
  f1_soak)
