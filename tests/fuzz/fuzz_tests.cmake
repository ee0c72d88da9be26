# A bounded fuzzing run of the BMP decoder on a fresh copy of the committed seeds, so the seeds
# themselves are never rewritten. libFuzzer exits nonzero on a crash, a leak or a sanitizer
# report, and that fails the test; the offending input is kept next to the build.
set(BmpFuzzSeeds ${CMAKE_CURRENT_LIST_DIR}/corpus)
set(BmpFuzzWork ${CMAKE_CURRENT_BINARY_DIR}/bmp_decode_corpus)

add_test(NAME bmp_decode_fuzz_clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${BmpFuzzWork})
add_test(NAME bmp_decode_fuzz_seed COMMAND ${CMAKE_COMMAND} -E copy_directory ${BmpFuzzSeeds} ${BmpFuzzWork})
set_tests_properties(bmp_decode_fuzz_clear PROPERTIES FIXTURES_SETUP BmpFuzzCorpus)
set_tests_properties(bmp_decode_fuzz_seed PROPERTIES FIXTURES_SETUP BmpFuzzCorpus DEPENDS bmp_decode_fuzz_clear)

add_test(NAME bmp_decode_fuzz
  COMMAND bmp_decode_fuzz -max_total_time=30 -detect_leaks=1 -print_final_stats=1
          -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/bmp_decode_fuzz- ${BmpFuzzWork})
set_tests_properties(bmp_decode_fuzz PROPERTIES
  FIXTURES_REQUIRED BmpFuzzCorpus
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  TIMEOUT 180)
