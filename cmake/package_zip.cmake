# Run by CPack once the release folder is staged and stripped: zips it with
# cmake/zip_release.py at the time cmake/package_epoch.cmake chose.
set(zip ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
execute_process(
  COMMAND ${CPACK_VELMORA_PYTHON} ${CPACK_VELMORA_ZIP_SCRIPT}
          --folder ${CPACK_TEMPORARY_DIRECTORY} --top ${CPACK_PACKAGE_FILE_NAME}
          --epoch $ENV{SOURCE_DATE_EPOCH} --output ${zip}
  RESULT_VARIABLE zipResult)
if(NOT zipResult EQUAL 0)
  message(FATAL_ERROR "zipping ${CPACK_TEMPORARY_DIRECTORY} failed")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${zip})
