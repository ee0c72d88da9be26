# Measurement programs, run side by side by tools/bench and never by ctest (the F1 soak
# apart, below): a benchmark fails nothing. Both programs of a pair are built alike
# (options, static runtime, subsystem), so that a pair differs only in what is measured.

# The yardstick: two lit, textured cubes and nothing else, without any of the program's code.
add_library(velmora_bare_scene STATIC perf/bare_scene.cpp perf/first_frame_report.cpp)
target_include_directories(velmora_bare_scene PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velmora_bare_scene PUBLIC opengl32 glu32)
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
# real, it fails on growth, on a display mode not restored and on any message box.
velmora_wine_program(f1_soak
  SOURCES perf/f1_soak.cpp perf/soak_verdict.cpp
  LIBRARIES velmora_test_support psapi)
add_test(NAME f1_soak
  COMMAND ${WINE_EXEC} --screen 800x600x16 $<TARGET_FILE:f1_soak> --switches 60
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
# wine-exec gives every run on that screen the same prefix copy: one such run at a time.
set_tests_properties(f1_soak PROPERTIES RESOURCE_LOCK velmora_screen_800x600x16 TIMEOUT 120)

add_custom_target(velmora_perf DEPENDS
  velmora_frame_loop bare_frame_loop velmora_first_frame bare_first_frame bare_first_frame_winmm
  f1_soak)
