# Runs the F1 soak (COMMAND, its words separated by "|") and passes only when it exits with
# EXPECT_EXIT and its output holds a line matching each of EXPECT_LINES ("|"-separated
# regular expressions, each matched against a whole line).
string(REPLACE "|" ";" command "${COMMAND}")
string(REPLACE "|" ";" expected "${EXPECT_LINES}")
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")
if(NOT "${result}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "the soak ended with ${result}, not ${EXPECT_EXIT}")
endif()
foreach(pattern IN LISTS expected)
  if(NOT output MATCHES "(^|\n)${pattern}(\n|$)")
    message(FATAL_ERROR "no line of the soak's output matches: ${pattern}")
  endif()
endforeach()
