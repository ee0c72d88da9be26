# Runs COMMAND, the driver check (gl_driver_tests) under Wine, in an environment that asks for
# a driver or version other than the one the program gets, and passes only when the check
# fails as a check fails: exit status 1, its test reported failed, and the reason REASON (a
# regular expression) in its output. A pass, a crash (3 or 5), a time-out (124) or a signal
# (128 + its number) fail here. The GL_RENDERER line must name RENDERER, the driver that really
# ran, so that the failure is the check's own and not one of a driver that did not start.
# The time limit ends a check that hangs (its processes killed) with a verdict that names it;
# ctest's TIMEOUT is the guard behind it.
execute_process(
  COMMAND ${COMMAND}
  TIMEOUT 45
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result STREQUAL "0")
  message(FATAL_ERROR
    "the driver check passed, although the run asks for another driver:\n${output}")
endif()
if(NOT result STREQUAL "1")
  message(FATAL_ERROR "the driver check ended with ${result}, not with a failed test:\n${output}")
endif()
if(NOT output MATCHES "GL_RENDERER: [^\r\n]*${RENDERER}")
  message(FATAL_ERROR "the program did not run on ${RENDERER}:\n${output}")
endif()
if(NOT output MATCHES "\\[  FAILED  \\] GlDriverTest\\.RendererAndVersionAreTheOnesTheRunAsksFor")
  message(FATAL_ERROR "the driver check's test is not the one that failed:\n${output}")
endif()
if(NOT output MATCHES "${REASON}")
  message(FATAL_ERROR "the driver check failed, but not for the reason \"${REASON}\":\n${output}")
endif()
message(STATUS "the driver check failed on ${RENDERER} for the reason \"${REASON}\", as it must")
