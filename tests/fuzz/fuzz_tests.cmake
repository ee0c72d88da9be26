# A bounded fuzzing run of the BMP decoder, starting from seeds the shared builder writes
# afresh into the build tree each run. libFuzzer exits nonzero on a crash, a leak or a
# sanitizer report, and that fails the test; the offending input is kept next to the build.
set(BmpFuzzWork ${CMAKE_CURRENT_BINARY_DIR}/bmp_decode_corpus)

add_executable(bmp_fuzz_seeds fuzz/bmp_fuzz_seeds.cpp)
target_link_libraries(bmp_fuzz_seeds PRIVATE velmora_bmp_builder)
velmora_target_options(bmp_fuzz_seeds)

add_test(NAME bmp_decode_fuzz_clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${BmpFuzzWork})
add_test(NAME bmp_decode_fuzz_mkdir COMMAND ${CMAKE_COMMAND} -E make_directory ${BmpFuzzWork})
add_test(NAME bmp_decode_fuzz_seed COMMAND bmp_fuzz_seeds ${BmpFuzzWork})
set_tests_properties(bmp_decode_fuzz_clear PROPERTIES FIXTURES_SETUP BmpFuzzCorpus TIMEOUT 30)
set_tests_properties(bmp_decode_fuzz_mkdir PROPERTIES FIXTURES_SETUP BmpFuzzCorpus DEPENDS bmp_decode_fuzz_clear TIMEOUT 30)
set_tests_properties(bmp_decode_fuzz_seed PROPERTIES FIXTURES_SETUP BmpFuzzCorpus DEPENDS bmp_decode_fuzz_mkdir TIMEOUT 30)

add_test(NAME bmp_decode_fuzz
  COMMAND bmp_decode_fuzz -max_total_time=30 -detect_leaks=1 -print_final_stats=1
          -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/bmp_decode_fuzz- ${BmpFuzzWork})
set_tests_properties(bmp_decode_fuzz PROPERTIES
  FIXTURES_REQUIRED BmpFuzzCorpus
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  TIMEOUT 180)
