# The release: velmora.exe's resources read back under Wine, and the zip of the "package"
# target unpacked, read and run outside the source tree, and made again elsewhere
# (tests/release/release_cases.py).
velmora_wine_program(release_resource_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
  LIBRARIES velmora_test_threads gtest version)
target_compile_definitions(release_resource_tests PRIVATE
  VELMORA_PROJECT_VERSION="${PROJECT_VERSION}")
add_dependencies(release_resource_tests velmora)
gtest_discover_tests(release_resource_tests
  TEST_PREFIX release.
  EXTRA_ARGS velmora.exe
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED wine_session TIMEOUT 60)

# The version record's four fields are also read from a program built of the same resource
# script with a version whose three numbers differ, so that a number in the wrong field shows:
# the project's own 1.0.0 would hide a swap of the minor and the patch.
set(velmora_probe_version 3.5.7)
function(velmora_version_probe_header version)
  string(REPLACE "." ";" numbers ${version})
  list(GET numbers 0 PROJECT_VERSION_MAJOR)
  list(GET numbers 1 PROJECT_VERSION_MINOR)
  list(GET numbers 2 PROJECT_VERSION_PATCH)
  set(PROJECT_VERSION ${version})
  configure_file(${PROJECT_SOURCE_DIR}/app/velmora_version.h.in
    ${CMAKE_CURRENT_BINARY_DIR}/version_probe/velmora_version.h @ONLY)
endfunction()
velmora_version_probe_header(${velmora_probe_version})
add_executable(release_version_probe ${CMAKE_CURRENT_LIST_DIR}/version_probe.cpp)
velmora_resource_script(release_version_probe ${CMAKE_CURRENT_BINARY_DIR}/version_probe)
add_dependencies(release_resource_tests release_version_probe)
add_test(NAME release.version_fields
  COMMAND release_resource_tests --gtest_filter=VersionRecord.*
          $<TARGET_FILE_NAME:release_version_probe> ${velmora_probe_version}
  WORKING_DIRECTORY $<TARGET_FILE_DIR:release_version_probe>)
set_tests_properties(release.version_fields PROPERTIES FIXTURES_REQUIRED wine_session TIMEOUT 60)

# The zip is made once per run, the way a release is made (tools/package runs cpack too), and
# the cases read it. CPack itself, not the package target: CMake's Ninja generator makes no
# such target in a build tree whose path holds a dollar sign.
add_test(NAME release.package
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
# It runs the build tool in this build tree: one such test at a time.
set_tests_properties(release.package PROPERTIES FIXTURES_SETUP velmora_package
  RESOURCE_LOCK velmora_build_tree TIMEOUT 300)

set(VELMORA_RELEASE_CASES ${CMAKE_CURRENT_LIST_DIR}/release_cases.py)
foreach(case package_contents package_imports package_resources package_manifest
    reproducible zip_order manifest_rules vector_rows)
  add_test(NAME release.${case}
    COMMAND /usr/bin/python3 ${VELMORA_RELEASE_CASES} --build-dir ${CMAKE_BINARY_DIR}
            --version ${PROJECT_VERSION} --package ${VELMORA_PACKAGE_NAME}
            --time-limit 100 ${case})
  set_tests_properties(release.${case} PROPERTIES FIXTURES_REQUIRED velmora_package TIMEOUT 120)
endforeach()
# tools/package on a copy of the sources builds both programs in it: it needs nothing of this
# build.
add_test(NAME release.tools_package
  COMMAND /usr/bin/python3 ${VELMORA_RELEASE_CASES} --build-dir ${CMAKE_BINARY_DIR}
          --version ${PROJECT_VERSION} --package ${VELMORA_PACKAGE_NAME}
          --time-limit 1150 tools_package)
set_tests_properties(release.tools_package PROPERTIES TIMEOUT 1200)
# The manifest's own check needs no build, the vector rows' only the program.
set_tests_properties(release.manifest_rules release.vector_rows PROPERTIES FIXTURES_REQUIRED "")
# A second build of the program in a folder of its own.
set_tests_properties(release.reproducible PROPERTIES TIMEOUT 600)
# The resources are read in the Wine session of the other Windows tests.
set_tests_properties(release.package_resources PROPERTIES
  FIXTURES_REQUIRED "velmora_package;wine_session")
# The unpacked run, on the default driver and on the slow one, is an end-to-end run: inside a
# Wine session, taking turns on its screen with the end-to-end cases.
set(velmora_release_screen ${VELMORA_SCREEN})
foreach(name release.unpacked_run softpipe.release.unpacked_run)
  add_test(NAME ${name}
    COMMAND ${WINE_SESSION} --screen ${velmora_release_screen} --
            /usr/bin/python3 ${VELMORA_RELEASE_CASES} --build-dir ${CMAKE_BINARY_DIR}
            --version ${PROJECT_VERSION} --package ${VELMORA_PACKAGE_NAME}
            --time-limit 100 unpacked_run)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "velmora_package;wine_session"
    TIMEOUT 120)
  velmora_screen_lock(${name} ${velmora_release_screen})
endforeach()
set_tests_properties(release.unpacked_run PROPERTIES LABELS e2e)
velmora_leg_test(softpipe softpipe.release.unpacked_run)
