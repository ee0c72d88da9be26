# The release a Windows user downloads: velmora-<version>-win64.zip, made by the "package"
# target, holding one folder with the program, its two pictures, a short readme and the
# licence. Only the program is installed: the test programs stay in the build tree.
install(TARGETS velmora RUNTIME DESTINATION .)
install(FILES data/font.bmp data/textura.bmp DESTINATION data)
# Windows line ends, so that every Notepad shows the lines.
configure_file(docs/readme.txt.in ${VELMORA_GENERATED_DIR}/README.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(LICENSE ${VELMORA_GENERATED_DIR}/LICENSE.txt COPYONLY)
install(FILES ${VELMORA_GENERATED_DIR}/README.txt ${VELMORA_GENERATED_DIR}/LICENSE.txt
  DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR ${VELMORA_AUTHORS})
set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The build keeps its debugging information; the download does not need it.
set(CPACK_STRIP_FILES ON)
include(CPack)
