# Builds TARGET of configuration CONFIG in BUILD_DIR and passes only when the build fails at the link, on every name
# of NAMES: each must be reported missing (undefined or unresolved) by the linker.
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} --config ${CONFIG}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} linked, although it uses names of the layers above:\n${output}")
endif()
foreach(name IN LISTS NAMES)
  if(NOT output MATCHES "(undefined|unresolved)[^\n]*${name}")
    message(FATAL_ERROR "${TARGET} failed, but not on a missing ${name}:\n${output}")
  endif()
endforeach()
message(STATUS "${TARGET} failed to link on ${NAMES}, as it must")
