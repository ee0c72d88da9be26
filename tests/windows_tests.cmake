# Tests of the Win32 and OpenGL shell, run for real under Wine: real windows, rendering
# contexts, display-mode calls and message boxes, through the wine-exec wrapper.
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

add_library(velmora_test_support STATIC
  support/import_patch.cpp
  support/platform_spy.cpp
  support/gl_fixture.cpp
  support/bmp_builder.cpp
)
target_link_libraries(velmora_test_support PUBLIC velmora_shell gtest)
velmora_target_options(velmora_test_support)

# Every Wine test shares one session (X server, wineserver); the last test ends it.
set(WINE_EXEC ${PROJECT_SOURCE_DIR}/tools/wine-exec --build-dir ${CMAKE_BINARY_DIR})
add_test(NAME wine_session_start COMMAND ${WINE_EXEC} $<TARGET_FILE:wine_keeper> --check)
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session)
add_test(NAME wine_session_stop COMMAND ${WINE_EXEC} --stop)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session)

# A test program of the shell. WinMain is compiled in so that tests can call it.
function(velmora_wine_test name)
  add_executable(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/app/win_main.cpp)
  target_link_libraries(${name} PRIVATE velmora_test_support gtest_main)
  velmora_target_options(${name})
  velmora_static_runtime(${name})
  add_dependencies(${name} wine_keeper)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK wine_display)
endfunction()

# The shell's own tests carry the prefix "shell." so that `ctest -R shell` selects them.
add_executable(shell_tests
  app/render_window_test.cpp
  app/win_main_test.cpp
  app/window_proc_test.cpp
  ${PROJECT_SOURCE_DIR}/app/win_main.cpp
)
target_link_libraries(shell_tests PRIVATE velmora_test_support gtest_main)
velmora_target_options(shell_tests)
velmora_static_runtime(shell_tests)
add_dependencies(shell_tests wine_keeper)
gtest_discover_tests(shell_tests
  TEST_PREFIX shell.
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK wine_display)

# Render state, scene, textures and camera on a real window and context, with the prefix
# "render." so that `ctest -R render` selects them.
add_executable(render_tests
  motion/camera_wine_test.cpp
  render/render_state_wine_test.cpp
  render/scene_wine_test.cpp
  render/textures_wine_test.cpp
  ${PROJECT_SOURCE_DIR}/app/win_main.cpp
)
target_link_libraries(render_tests PRIVATE velmora_test_support gtest_main)
velmora_target_options(render_tests)
velmora_static_runtime(render_tests)
add_dependencies(render_tests wine_keeper)
gtest_discover_tests(render_tests
  TEST_PREFIX render.
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK wine_display)
velmora_wine_test(font_tests
  render/font_wine_test.cpp
)

# A full-screen opening succeeds under Wine only on a screen of exactly 800x600x16, so
# these run on an X server of their own.
add_executable(fullscreen_tests app/fullscreen_test.cpp ${PROJECT_SOURCE_DIR}/app/win_main.cpp)
target_link_libraries(fullscreen_tests PRIVATE velmora_test_support gtest_main)
velmora_target_options(fullscreen_tests)
velmora_static_runtime(fullscreen_tests)
add_test(NAME fullscreen_tests
  COMMAND ${WINE_EXEC} --screen 800x600x16 $<TARGET_FILE:fullscreen_tests>
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})

# The real program, driven through the X server like a user would.
include(e2e/e2e_tests.cmake)

# Frame-loop and startup measurements against bare programs, and the F1 soak: built here,
# run by tools/bench, never by ctest.
include(perf/perf.cmake)
