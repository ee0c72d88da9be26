# Read by CPack before it stages the release: every time stamp in the zip is the time of the
# last commit, so that every build of one commit gives the same zip. binutils' strip writes
# this time into the program's PE header, cmake/package_zip.cmake into the zip's entries. A
# SOURCE_DATE_EPOCH set by the caller names the time instead (sources without their history).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C ${CPACK_VELMORA_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE gitResult
    ERROR_QUIET)
  if(NOT gitResult EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No commit time in ${CPACK_VELMORA_SOURCE_DIR}: set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
