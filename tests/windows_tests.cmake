# Tests of the Win32 and OpenGL shell, run for real under Wine: real windows, rendering
# contexts, display-mode calls and message boxes, through tools/wine-exec.
set(VELMORA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(NOT EXISTS ${VELMORA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(WARNING "No GoogleTest sources at ${VELMORA_GOOGLETEST_SOURCE}: Windows tests skipped")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${VELMORA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

add_executable(wine_keeper support/wine_keeper.cpp)
velmora_static_runtime(wine_keeper)

# A frame loop's pass over the message queue, shared by the test programs and the bare
# yardsticks of tests/perf (it uses nothing of the program).
add_library(velmora_message_pump STATIC support/message_pump.cpp)
target_include_directories(velmora_message_pump PUBLIC ${PROJECT_SOURCE_DIR})
velmora_target_options(velmora_message_pump)

# The threads of a test program, and the end that waits for them to have started.
add_library(velmora_test_threads STATIC support/process_threads.cpp support/thread_start.cpp)
target_include_directories(velmora_test_threads PUBLIC ${PROJECT_SOURCE_DIR})
velmora_target_options(velmora_test_threads)

# The main of every GoogleTest program here, in place of GoogleTest's own.
add_library(velmora_gtest_main STATIC support/gtest_main.cpp)
target_link_libraries(velmora_gtest_main PUBLIC velmora_test_threads gtest)
velmora_target_options(velmora_gtest_main)

add_library(velmora_test_support STATIC
  support/import_patch.cpp
  support/platform_spy.cpp
  support/code_pages.cpp
  support/program_state.cpp
  support/gl_fixture.cpp
  support/shell_fixture.cpp
  support/bmp_builder.cpp
  support/window_messages.cpp
  support/expected_texts.cpp
  support/expect_box.cpp
)
target_link_libraries(velmora_test_support PUBLIC velmora_app velmora_message_pump
  velmora_test_threads gtest)
velmora_target_options(velmora_test_support)

# The X screen of a session that names none, as the tools read it.
file(STRINGS ${PROJECT_SOURCE_DIR}/tools/lib/wine.env VELMORA_SCREEN REGEX "^VELMORA_SCREEN=")
string(REPLACE "VELMORA_SCREEN=" "" VELMORA_SCREEN "${VELMORA_SCREEN}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/lib/wine.env)

# The one way to run a Windows test program: in the build tree's Wine session when ctest
# runs inside one (tools/test), else in a session of its own for that one program.
set(WINE_EXEC "${PROJECT_SOURCE_DIR}/tools/wine-exec" --build-dir "${CMAKE_BINARY_DIR}")
# A command (an end-to-end runner) inside a Wine session of this build tree, the run's own
# when ctest runs inside one: ${WINE_SESSION} [--screen WxHxD] -- COMMAND ARGS...
set(WINE_SESSION "${PROJECT_SOURCE_DIR}/tools/wine-session" --build-dir "${CMAKE_BINARY_DIR}")
# Every test has a TIMEOUT sized to it (ctest's default is 25 minutes): a hang fails. The
# tests of the default screen share one session, which every wine-exec and wine-session of
# this build tree joins: started before them (making the checkout's Wine prefix first, about
# 15 s, more under load), so that no test spends its own time-out on it, and ended after
# them, failing if anything of it was left running. Inside a session of this build tree
# (tools/test's) both do nothing; a session whose ctest is gone ends by itself.
add_test(NAME wine_session_start COMMAND ${WINE_SESSION} --start)
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 180)
add_test(NAME wine_session_end COMMAND ${WINE_SESSION} --end)
set_tests_properties(wine_session_end PROPERTIES FIXTURES_CLEANUP wine_session TIMEOUT 180)

# A Windows program of the tests, run under Wine: built alike whatever it measures or tests
# (options, static runtime), so that two programs differ only in their sources. WINMAIN
# compiles the program's WinMain in, for the programs that call it like the runtime does.
# GUI makes it a GUI-subsystem program, as velmora.exe is.
function(velmora_wine_program name)
  cmake_parse_arguments(PROGRAM "GUI;WINMAIN" "" "SOURCES;LIBRARIES" ${ARGN})
  set(subsystem)
  if(PROGRAM_GUI)
    set(subsystem WIN32)
  endif()
  set(sources ${PROGRAM_SOURCES})
  if(PROGRAM_WINMAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/app/win_main.cpp)
  endif()
  add_executable(${name} ${subsystem} ${sources})
  target_link_libraries(${name} PRIVATE ${PROGRAM_LIBRARIES})
  velmora_target_options(${name})
  velmora_static_runtime(${name})
  add_dependencies(${name} wine_keeper)
endfunction()

# A GoogleTest program of the shell on the shared Wine session, one ctest test per test;
# PREFIX (e.g. "shell.") lets `ctest -R shell` select them; WINMAIN as above.
function(velmora_wine_test name)
  cmake_parse_arguments(TEST "WINMAIN" "PREFIX" "SOURCES" ${ARGN})
  set(winMain)
  if(TEST_WINMAIN)
    set(winMain WINMAIN)
  endif()
  velmora_wine_program(${name} ${winMain}
    SOURCES ${TEST_SOURCES}
    LIBRARIES velmora_test_support velmora_gtest_main)
  gtest_discover_tests(${name}
    TEST_PREFIX "${TEST_PREFIX}"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK wine_display TIMEOUT 60)
endfunction()

velmora_wine_test(shell_tests WINMAIN PREFIX shell.
  SOURCES
    app/program_state_test.cpp
    app/render_window_test.cpp
    app/win_main_test.cpp
    app/window_proc_test.cpp
    support/thread_start_wine_test.cpp)

# Render state, scene, textures and camera on a real window and context.
velmora_wine_test(render_tests PREFIX render.
  SOURCES
    motion/camera_wine_test.cpp
    render/render_state_wine_test.cpp
    render/scene_wine_test.cpp
    render/textures_wine_test.cpp)
velmora_wine_test(font_tests SOURCES render/font_wine_test.cpp)

# The BMP decoder's native tests built by the Windows compiler: the 32-bit program's vector rows
# are compiled for SSE2 and SSSE3 function by function, and run here.
velmora_wine_program(bmp_decode_wine_tests
  SOURCES bmp_decode/bmp_decode_test.cpp bmp_decode/bmp_decode_vector_test.cpp
    support/bmp_builder.cpp
  LIBRARIES velmora_bmp_decode velmora_gtest_main)
target_include_directories(bmp_decode_wine_tests PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(bmp_decode_wine_tests
  TEST_PREFIX decode.
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED wine_session TIMEOUT 60)

# Driver legs: some tests again on other OpenGL drivers of Mesa, each leg's settings given
# to the program's OpenGL through the environment, and the renderer and version that Wine's
# OpenGL reports checked first (gl_driver_tests), so that a leg cannot pass on the default
# driver. The default run is on llvmpipe; softpipe is slow (some 40 frames a second), a
# speed like that of an old PC; gl11 is llvmpipe made to offer OpenGL 1.1 only, without
# textures of any size. Each leg's tests are named and labelled after it ("softpipe."), and
# all of them are labelled driver_leg, which tools/test runs after the default run.
set(VELMORA_DRIVER_LEGS softpipe gl11)
set(VELMORA_LEG_ENVIRONMENT_llvmpipe
  VELMORA_EXPECT_GL_RENDERER=llvmpipe VELMORA_EXPECT_GL_VERSION=2.0+)
set(VELMORA_LEG_ENVIRONMENT_softpipe GALLIUM_DRIVER=softpipe
  VELMORA_EXPECT_GL_RENDERER=softpipe VELMORA_EXPECT_GL_VERSION=2.0+)
set(VELMORA_DRIVER_SETTINGS_gl11
  MESA_GL_VERSION_OVERRIDE=1.1 MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two)
set(VELMORA_LEG_ENVIRONMENT_gl11 ${VELMORA_DRIVER_SETTINGS_gl11}
  VELMORA_EXPECT_GL_RENDERER=llvmpipe VELMORA_EXPECT_GL_VERSION=1.1)
# The end-to-end cases of each leg: on softpipe every case that draws frames (the broken
# data files fail before the first one); on gl11 the textured cubes and a picture it refuses.
set(VELMORA_LEG_E2E_CASES_softpipe window_at_start light_and_texture_keys help_page flight
  turning fullscreen_refused fullscreen_switch fullscreen_at_start close_box close_request
  close_alt_f4 quick_taps)
set(VELMORA_LEG_E2E_CASES_gl11 window_at_start odd_sized_picture)

# Gives TEST the environment of LEG and its labels; a test other than the leg's driver
# check runs only after that check has passed.
function(velmora_leg_test leg test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${VELMORA_LEG_ENVIRONMENT_${leg}})
  set_property(TEST ${test} APPEND PROPERTY LABELS ${leg})
  if(NOT leg STREQUAL "llvmpipe")
    set_property(TEST ${test} APPEND PROPERTY LABELS driver_leg)
  endif()
  if(NOT test STREQUAL "${leg}.gl_driver")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${leg}_driver)
  endif()
endfunction()

velmora_wine_program(gl_driver_tests
  SOURCES render/gl_driver_wine_test.cpp
  LIBRARIES velmora_test_support velmora_gtest_main)
foreach(leg llvmpipe ${VELMORA_DRIVER_LEGS})
  add_test(NAME ${leg}.gl_driver COMMAND ${WINE_EXEC} $<TARGET_FILE:gl_driver_tests>
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${leg}.gl_driver PROPERTIES FIXTURES_REQUIRED wine_session
    RESOURCE_LOCK wine_display FIXTURES_SETUP ${leg}_driver TIMEOUT 60)
  velmora_leg_test(${leg} ${leg}.gl_driver)
endforeach()
# The driver check itself is checked: gl_driver_tests run on the driver that the settings
# give while expecting another renderer or version must fail, on the program's real
# renderer RENDERER and for the reason REASON that it names (its lines end in CR LF under
# Wine, so a line end is "..?"). The Mesa settings of the caller are cleared first.
function(velmora_driver_check_fails name)
  cmake_parse_arguments(CHECK "" "RENDERER;REASON" "ENVIRONMENT" ${ARGN})
  set(command ${WINE_EXEC} $<TARGET_FILE:gl_driver_tests> --gtest_filter=GlDriverTest.*)
  add_test(NAME gl_driver.${name}
    COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${command}"
            "-DRENDERER=${CHECK_RENDERER}" "-DREASON=${CHECK_REASON}"
            -P ${CMAKE_CURRENT_LIST_DIR}/render/expect_driver_check_failure.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set(modification GALLIUM_DRIVER=unset: MESA_GL_VERSION_OVERRIDE=unset:
    MESA_EXTENSION_OVERRIDE=unset:)
  foreach(setting IN LISTS CHECK_ENVIRONMENT)
    string(REPLACE "=" "=set:" setting "${setting}")
    list(APPEND modification "${setting}")
  endforeach()
  set_tests_properties(gl_driver.${name} PROPERTIES FIXTURES_REQUIRED wine_session
    RESOURCE_LOCK wine_display TIMEOUT 60 ENVIRONMENT_MODIFICATION "${modification}")
endfunction()
velmora_driver_check_fails(fails_on_llvmpipe_expecting_softpipe RENDERER llvmpipe
  REASON "the renderer is [^:]*llvmpipe[^:]*, not softpipe"
  ENVIRONMENT VELMORA_EXPECT_GL_RENDERER=softpipe VELMORA_EXPECT_GL_VERSION=2.0+)
velmora_driver_check_fails(fails_on_llvmpipe_expecting_1_1 RENDERER llvmpipe
  REASON "version [2-9][.][0-9][^:]*, expected 1[.]1"
  ENVIRONMENT VELMORA_EXPECT_GL_RENDERER=llvmpipe VELMORA_EXPECT_GL_VERSION=1.1)
velmora_driver_check_fails(fails_on_1_1_expecting_2_0 RENDERER llvmpipe
  REASON "version 1[.]1 [^:]*, expected 2[.]0[+]"
  ENVIRONMENT ${VELMORA_DRIVER_SETTINGS_gl11}
    VELMORA_EXPECT_GL_RENDERER=llvmpipe VELMORA_EXPECT_GL_VERSION=2.0+)
# OpenGL 1.1 that still offers textures of any size: the gl11 leg without its extension setting.
set(settings ${VELMORA_DRIVER_SETTINGS_gl11})
list(FILTER settings EXCLUDE REGEX "^MESA_EXTENSION_OVERRIDE=")
velmora_driver_check_fails(fails_on_1_1_with_any_texture_size RENDERER llvmpipe
  REASON "Value of: TakesAnyTextureSize[(][)]..?  Actual: true"
  ENVIRONMENT ${settings} VELMORA_EXPECT_GL_RENDERER=llvmpipe VELMORA_EXPECT_GL_VERSION=1.1)
# The render tests of each leg run as whole programs, one ctest test each.
foreach(leg IN LISTS VELMORA_DRIVER_LEGS)
  foreach(program render_tests font_tests)
    add_test(NAME ${leg}.${program} COMMAND ${WINE_EXEC} $<TARGET_FILE:${program}>
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    # Whole programs (some 6 s on softpipe).
    set_tests_properties(${leg}.${program} PROPERTIES FIXTURES_REQUIRED wine_session
      RESOURCE_LOCK wine_display TIMEOUT 60)
    velmora_leg_test(${leg} ${leg}.${program})
  endforeach()
endforeach()

# A full-screen opening succeeds under Wine only on a screen of exactly 800x600x16, so
# these run on an X server of their own.
velmora_wine_program(fullscreen_tests WINMAIN
  SOURCES app/fullscreen_test.cpp
  LIBRARIES velmora_test_support velmora_gtest_main)
add_test(NAME fullscreen_tests
  COMMAND ${WINE_EXEC} --screen 800x600x16 $<TARGET_FILE:fullscreen_tests>
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(fullscreen_tests PROPERTIES RESOURCE_LOCK velmora_screen_800x600x16 TIMEOUT 120)

# The real program, driven through the X server like a user would.
include(e2e/e2e_tests.cmake)

# The release zip and the program file's resources.
include(release/release_tests.cmake)

# The layers link downward only, and the check that shows it fails on a file reaching up.
include(layers/layer_tests.cmake)

# The harness itself: wine-exec's verdicts, its X servers and the Wine prefixes.
include(harness/harness_tests.cmake)

# Frame-loop and startup measurements against bare programs, built here and run by
# tools/bench; the F1 soak also runs short as a test.
include(perf/perf.cmake)
