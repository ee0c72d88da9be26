# velmora-bmp run on small pictures made by the shared builder; each run is checked by
# check_velmora_bmp.cmake.
set(VelmoraBmpFixtures ${CMAKE_CURRENT_BINARY_DIR}/velmora_bmp_pictures)
set(VelmoraBmpOutput ${CMAKE_CURRENT_BINARY_DIR}/velmora_bmp)
file(MAKE_DIRECTORY ${VelmoraBmpFixtures} ${VelmoraBmpOutput})

add_executable(velmora_bmp_fixtures tools/velmora_bmp_fixtures.cpp)
target_link_libraries(velmora_bmp_fixtures PRIVATE velmora_bmp_builder)
velmora_target_options(velmora_bmp_fixtures)
add_test(NAME velmora_bmp_make_fixtures COMMAND velmora_bmp_fixtures ${VelmoraBmpFixtures})
set_tests_properties(velmora_bmp_make_fixtures PROPERTIES FIXTURES_SETUP VelmoraBmpPictures TIMEOUT 30)

function(velmora_bmp_test name)
  add_test(NAME velmora_bmp_${name}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:velmora-bmp> ${ARGN}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_velmora_bmp.cmake)
  set_tests_properties(velmora_bmp_${name} PROPERTIES FIXTURES_REQUIRED VelmoraBmpPictures TIMEOUT 30)
endfunction()

# The P6 header "P6\n2 2\n255\n", then the rows top first: red, green; blue, (1, 2, 3).
set(TexturePpm 50360a3220320a3235350a ff000000ff000000ff010203)
# "P6\n3 1\n255\n", then colour 1, colour 0, colour 1 of the table.
set(OddPpm 50360a3320310a3235350a c864320a141ec86432)
string(REPLACE ";" "" TexturePpm "${TexturePpm}")
string(REPLACE ";" "" OddPpm "${OddPpm}")
set(PowerOfTwo "texture: yes, both sides are powers of two")
set(NoPowerOfTwo "texture: no, OpenGL 1.1 needs both sides to be powers of two")

set(texture ${VelmoraBmpFixtures}/texture_2x2_24.bmp)
set(odd ${VelmoraBmpFixtures}/odd_3x1_8.bmp)
velmora_bmp_test(texture_without_output -DINPUT=${texture} -DEXPECT_EXIT=0
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}")
velmora_bmp_test(texture_to_ppm -DINPUT=${texture} -DOUTPUT=${VelmoraBmpOutput}/texture.ppm
  -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${TexturePpm}
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote ${VelmoraBmpOutput}/texture.ppm")
velmora_bmp_test(odd_sides_to_ppm -DINPUT=${odd} -DOUTPUT=${VelmoraBmpOutput}/odd.ppm
  -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${OddPpm}
  "-DEXPECT_STDOUT=${odd}: 3 x 1, 8-bit|${NoPowerOfTwo}|wrote ${VelmoraBmpOutput}/odd.ppm")
# A 12-byte header keeps its bit count elsewhere; 6 is even but no power of two.
foreach(picture "core_2x2_24|2 x 2, 24-bit|${PowerOfTwo}" "even_6x4_24|6 x 4, 24-bit|${NoPowerOfTwo}")
  string(REPLACE "|" ";" picture "${picture}")
  list(GET picture 0 fixture)
  list(GET picture 1 sides)
  list(GET picture 2 verdict)
  set(path ${VelmoraBmpFixtures}/${fixture}.bmp)
  velmora_bmp_test(reads_${fixture} -DINPUT=${path} -DEXPECT_EXIT=0 "-DEXPECT_STDOUT=${path}: ${sides}|${verdict}")
endforeach()
# An existing file is replaced by the whole picture.
velmora_bmp_test(replaces_an_old_file -DINPUT=${texture} -DOUTPUT=${VelmoraBmpOutput}/replaced.ppm
  "-DOUTPUT_OLD_TEXT=an old picture" -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${TexturePpm}
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote ${VelmoraBmpOutput}/replaced.ppm")

# Refusals: the loader's text on standard error with the decoder's reason behind it, exit 1,
# no picture written.
foreach(refusal
    "header_108|Unknown DIB file format. (bitmap header neither 40 nor 12 bytes long)"
    "truncated|Image file conversion error. (pixel rows cut short by the end of the file)"
    "index_past_table|Image file conversion error. (palette index past the end of a 2-colour palette)")
  string(REPLACE "|" ";" refusal "${refusal}")
  list(GET refusal 0 fixture)
  list(GET refusal 1 text)
  velmora_bmp_test(refuses_${fixture} -DINPUT=${VelmoraBmpFixtures}/${fixture}.bmp
    -DOUTPUT=${VelmoraBmpOutput}/${fixture}.ppm -DEXPECT_EXIT=1 "-DEXPECT_STDERR=${text}")
endforeach()
foreach(unopenable "empty|no bytes to read" "missing|cannot be read")
  string(REPLACE "|" ";" unopenable "${unopenable}")
  list(GET unopenable 0 fixture)
  list(GET unopenable 1 reason)
  set(path ${VelmoraBmpFixtures}/${fixture}.bmp)
  velmora_bmp_test(refuses_${fixture} -DINPUT=${path} -DOUTPUT=${VelmoraBmpOutput}/${fixture}.ppm
    -DEXPECT_EXIT=1 "-DEXPECT_STDERR=Failed to open DIB file ${path}. (${reason})")
endforeach()

# A file longer than any acceptable picture needs is refused after reading one byte past that
# length: a sparse file of 8 GiB, and a device that never ends.
set(LongestFileBytes 357915018) # headers, a full colour table, 256 MiB / 3 pixels of 4 bytes
foreach(long "sparse|${VelmoraBmpOutput}/sparse.bmp|-DSPARSE_INPUT_BYTES=8589934592" "zero|/dev/zero|")
  string(REPLACE "|" ";" long "${long}")
  list(GET long 0 name)
  list(GET long 1 path)
  list(GET long 2 make)
  velmora_bmp_test(refuses_a_${name}_file_too_long -DINPUT=${path} ${make}
    -DOUTPUT=${VelmoraBmpOutput}/${name}.ppm -DEXPECT_EXIT=1
    "-DEXPECT_STDERR=velmora-bmp: ${path} is longer than ${LongestFileBytes} bytes, more than any picture the decoder accepts needs")
  set_tests_properties(velmora_bmp_refuses_a_${name}_file_too_long PROPERTIES TIMEOUT 60)
endforeach()

# A failed write removes nothing it did not make: a link to a device that refuses writes stays,
# and an old file keeps its bytes when the picture cannot be written whole (2 KiB allowed).
set(large ${VelmoraBmpFixtures}/large_64x64_24.bmp)
velmora_bmp_test(keeps_a_link_to_a_full_device -DINPUT=${texture}
  -DOUTPUT=${VelmoraBmpOutput}/full.ppm -DOUTPUT_LINK_TO=/dev/full -DEXPECT_EXIT=1
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}"
  "-DEXPECT_STDERR=velmora-bmp: cannot write ${VelmoraBmpOutput}/full.ppm")
velmora_bmp_test(keeps_an_old_file_when_the_write_fails -DINPUT=${large}
  -DOUTPUT=${VelmoraBmpOutput}/limited.ppm "-DOUTPUT_OLD_TEXT=an old picture" -DFILE_SIZE_LIMIT=4
  -DEXPECT_EXIT=1 "-DEXPECT_STDOUT=${large}: 64 x 64, 24-bit|${PowerOfTwo}"
  "-DEXPECT_STDERR=velmora-bmp: cannot write ${VelmoraBmpOutput}/limited.ppm")

# The version is the project's own.
velmora_bmp_test(version -DINPUT=--version -DEXPECT_EXIT=0
  "-DEXPECT_STDOUT=velmora-bmp ${PROJECT_VERSION}")
