# Native tests of the platform-free code, run with the sanitizers of the host preset.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(velmora_core_tests
  motion/camera_math_test.cpp
  motion/fake_timer_clock.cpp
  motion/frame_timer_test.cpp
  render/bmp_decode_test.cpp
  render/cube_geometry_test.cpp
  render/number_text_test.cpp
)
target_link_libraries(velmora_core_tests PRIVATE velmora_core GTest::gtest_main)
velmora_target_options(velmora_core_tests)
gtest_discover_tests(velmora_core_tests DISCOVERY_TIMEOUT 30)

# The picture checker, run the way a user runs it.
set(VELMORA_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
include(tools/velmora_bmp_tests.cmake)

if(VELMORA_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(velmora_benchmarks
    bench/bmp_decode_bench.cpp
    bench/host_timer_clock.cpp
    bench/motion_bench.cpp
  )
  target_link_libraries(velmora_benchmarks PRIVATE velmora_core benchmark::benchmark_main)
  velmora_target_options(velmora_benchmarks)
endif()

if(VELMORA_FUZZ)
  add_executable(bmp_decode_fuzz fuzz/bmp_decode_fuzz.cpp)
  target_link_libraries(bmp_decode_fuzz PRIVATE velmora_core)
  target_compile_options(bmp_decode_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(bmp_decode_fuzz PRIVATE -fsanitize=fuzzer)
  velmora_target_options(bmp_decode_fuzz)
  include(fuzz/fuzz_tests.cmake)
endif()
