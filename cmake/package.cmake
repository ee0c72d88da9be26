# The release a Windows user downloads: velmora-<version>-win32.zip or -win64.zip, made by the
# "package" target, holding one folder with the program, its two pictures, a short readme and
# the licence. Only the program is installed: the test programs stay in the build tree.
install(TARGETS velmora RUNTIME DESTINATION .)
install(FILES data/font.bmp data/textura.bmp DESTINATION data)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VELMORA_PACKAGE_SYSTEM win32)
  set(VELMORA_PACKAGE_BITS 32)
else()
  set(VELMORA_PACKAGE_SYSTEM win64)
  set(VELMORA_PACKAGE_BITS 64)
endif()
# Windows line ends, so that every Notepad shows the lines; README.txt keeps the UTF-8 byte-order
# mark that docs/readme.txt.in begins with, by which Notepad shows its Slovak letters.
configure_file(docs/readme.txt.in ${VELMORA_GENERATED_DIR}/README.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(LICENSE ${VELMORA_GENERATED_DIR}/LICENSE.txt NEWLINE_STYLE WIN32)
install(FILES ${VELMORA_GENERATED_DIR}/README.txt ${VELMORA_GENERATED_DIR}/LICENSE.txt
  DESTINATION .)
set(VELMORA_PACKAGE_NAME velmora-${PROJECT_VERSION}-${VELMORA_PACKAGE_SYSTEM})

set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR ${VELMORA_AUTHORS})
set(CPACK_PACKAGE_FILE_NAME ${VELMORA_PACKAGE_NAME})
# The build keeps its debugging information; the download does not need it.
set(CPACK_STRIP_FILES ON)
set(CPACK_VELMORA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_epoch.cmake)
# CPack's own zip carries the files' times, the builder's user and time zone, and the order
# the folder lists; cmake/zip_release.py writes one that depends on the files alone.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/package_zip.cmake)
  set(CPACK_VELMORA_PYTHON ${Python3_EXECUTABLE})
  set(CPACK_VELMORA_ZIP_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/zip_release.py)
else()
  message(STATUS "No Python: CPack's own zip, which keeps the builder's user and time zone")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
include(CPack)
