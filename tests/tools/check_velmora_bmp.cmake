# Runs velmora-bmp once as a user would and checks what it says and writes.
#   -DTOOL=path -DINPUT=picture [-DOUTPUT=ppm] -DEXPECT_EXIT=code
#   [-DEXPECT_STDOUT=lines] [-DEXPECT_STDERR=lines]   lines separated by |, each ending in \n
#   [-DEXPECT_PPM_HEX=hex]                            the whole file OUTPUT must hold
set(arguments "${INPUT}")
if(DEFINED OUTPUT)
  file(REMOVE "${OUTPUT}")
  list(APPEND arguments "${OUTPUT}")
endif()
execute_process(COMMAND "${TOOL}" ${arguments}
  RESULT_VARIABLE exitCode OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)

function(expect_lines what actual lines)
  set(expected "")
  if(NOT lines STREQUAL "")
    string(REPLACE "|" "\n" expected "${lines}\n")
  endif()
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what} was\n[${actual}]\nexpected\n[${expected}]")
  endif()
endfunction()

if(NOT exitCode STREQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit code ${exitCode}, expected ${EXPECT_EXIT}; stderr: ${stderr}")
endif()
expect_lines("standard output" "${stdout}" "${EXPECT_STDOUT}")
expect_lines("standard error" "${stderr}" "${EXPECT_STDERR}")

if(DEFINED EXPECT_PPM_HEX)
  file(READ "${OUTPUT}" written HEX)
  if(NOT written STREQUAL EXPECT_PPM_HEX)
    message(FATAL_ERROR "${OUTPUT} holds\n${written}\nexpected\n${EXPECT_PPM_HEX}")
  endif()
elseif(DEFINED OUTPUT AND EXISTS "${OUTPUT}")
  message(FATAL_ERROR "${OUTPUT} was written")
endif()
