# Native tests of the platform-free code, run with the sanitizers of the host preset.

# BMP files built field by field, for the tests, the benchmarks and the fuzz seeds.
add_library(velmora_bmp_builder STATIC support/bmp_builder.cpp)
target_link_libraries(velmora_bmp_builder PUBLIC velmora_bmp_decode)
velmora_target_options(velmora_bmp_builder)

# The fuzz preset builds the fuzz targets alone.
if(VELMORA_FUZZ)
  add_executable(bmp_decode_fuzz fuzz/bmp_decode_fuzz.cpp)
  target_link_libraries(bmp_decode_fuzz PRIVATE velmora_bmp_decode)
  target_compile_options(bmp_decode_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(bmp_decode_fuzz PRIVATE -fsanitize=fuzzer)
  velmora_target_options(bmp_decode_fuzz)
  include(fuzz/fuzz_tests.cmake)
  return()
endif()

find_package(GTest REQUIRED)
include(GoogleTest)

# A test program of one layer's core, linked to that core alone.
function(velmora_host_test name)
  cmake_parse_arguments(TEST "" "CORE" "SOURCES" ${ARGN})
  add_executable(${name} ${TEST_SOURCES})
  target_link_libraries(${name} PRIVATE ${TEST_CORE} GTest::gtest_main)
  velmora_target_options(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 30)
endfunction()

velmora_host_test(motion_tests CORE velmora_motion_core SOURCES
  motion/camera_math_test.cpp
  motion/fake_timer_clock.cpp
  motion/frame_timer_test.cpp
)
velmora_host_test(bmp_decode_tests CORE velmora_bmp_decode SOURCES
  bmp_decode/bmp_decode_test.cpp bmp_decode/bmp_decode_vector_test.cpp)
target_link_libraries(bmp_decode_tests PRIVATE velmora_bmp_builder)

# The same decoder tests on the rows that processors without SSSE3, or without SSE2, take.
foreach(rows IN ITEMS SSSE3 SSE2)
  string(TOLOWER ${rows} suffix)
  set(name bmp_decode_tests_no_${suffix})
  add_executable(${name} bmp_decode/bmp_decode_test.cpp bmp_decode/bmp_decode_vector_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/bmp_builder.cpp ${VelmoraBmpDecodeSources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE VELMORA_NO_${rows})
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  velmora_target_options(${name})
  gtest_discover_tests(${name} TEST_PREFIX no_${suffix}. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 30)
endforeach()
velmora_host_test(render_core_tests CORE velmora_render_core SOURCES
  render/cube_geometry_test.cpp
  render/number_text_test.cpp
)
velmora_host_test(code_page_tests CORE velmora_code_page SOURCES boxes/windows_1250_test.cpp)

# The F1 soak's verdict (tests/perf), on made-up sample tables.
velmora_host_test(soak_verdict_tests SOURCES perf/soak_verdict_test.cpp perf/soak_verdict.cpp)
target_include_directories(soak_verdict_tests PRIVATE ${PROJECT_SOURCE_DIR})

# The picture checker, run the way a user runs it.
include(velmora_bmp/velmora_bmp_tests.cmake)

if(VELMORA_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(bmp_decode_bench bench/bmp_decode_bench.cpp)
  target_link_libraries(bmp_decode_bench PRIVATE velmora_bmp_builder benchmark::benchmark_main)
  velmora_target_options(bmp_decode_bench)

  add_executable(motion_bench bench/motion_bench.cpp bench/host_timer_clock.cpp)
  target_link_libraries(motion_bench PRIVATE velmora_motion_core benchmark::benchmark_main)
  velmora_target_options(motion_bench)
endif()

