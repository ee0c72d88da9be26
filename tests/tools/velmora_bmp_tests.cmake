# velmora-bmp run on small committed pictures; each run is checked by check_velmora_bmp.cmake.
set(VelmoraBmpFixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures)
set(VelmoraBmpOutput ${CMAKE_CURRENT_BINARY_DIR}/velmora_bmp)
file(MAKE_DIRECTORY ${VelmoraBmpOutput})

function(velmora_bmp_test name)
  add_test(NAME velmora_bmp_${name}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:velmora-bmp> ${ARGN}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_velmora_bmp.cmake)
endfunction()

# The P6 header "P6\n2 2\n255\n", then the rows top first: red, green; blue, (1, 2, 3).
set(TexturePpm 50360a3220320a3235350a ff000000ff000000ff010203)
# "P6\n3 1\n255\n", then colour 1, colour 0, colour 1 of the table.
set(OddPpm 50360a3320310a3235350a c864320a141ec86432)
string(REPLACE ";" "" TexturePpm "${TexturePpm}")
string(REPLACE ";" "" OddPpm "${OddPpm}")

set(texture ${VelmoraBmpFixtures}/texture_2x2_24.bmp)
set(odd ${VelmoraBmpFixtures}/odd_3x1_8.bmp)
velmora_bmp_test(texture_without_output -DINPUT=${texture} -DEXPECT_EXIT=0
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|texture: yes, both sides are powers of two")
velmora_bmp_test(texture_to_ppm -DINPUT=${texture} -DOUTPUT=${VelmoraBmpOutput}/texture.ppm
  -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${TexturePpm}
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|texture: yes, both sides are powers of two|wrote ${VelmoraBmpOutput}/texture.ppm")
velmora_bmp_test(odd_sides_to_ppm -DINPUT=${odd} -DOUTPUT=${VelmoraBmpOutput}/odd.ppm
  -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${OddPpm}
  "-DEXPECT_STDOUT=${odd}: 3 x 1, 8-bit|texture: no, OpenGL 1.1 needs both sides to be powers of two|wrote ${VelmoraBmpOutput}/odd.ppm")

# Refusals: the loader's text on standard error, exit 1, no picture written.
foreach(refusal
    "header_108|Unknown DIB file format."
    "truncated|Image file conversion error.")
  string(REPLACE "|" ";" refusal "${refusal}")
  list(GET refusal 0 fixture)
  list(GET refusal 1 text)
  velmora_bmp_test(refuses_${fixture} -DINPUT=${VelmoraBmpFixtures}/${fixture}.bmp
    -DOUTPUT=${VelmoraBmpOutput}/${fixture}.ppm -DEXPECT_EXIT=1 "-DEXPECT_STDERR=${text}")
endforeach()
foreach(unopenable empty missing)
  set(path ${VelmoraBmpFixtures}/${unopenable}.bmp)
  velmora_bmp_test(refuses_${unopenable} -DINPUT=${path} -DOUTPUT=${VelmoraBmpOutput}/${unopenable}.ppm
    -DEXPECT_EXIT=1 "-DEXPECT_STDERR=Failed to open DIB file ${path}.")
endforeach()

# The version is the project's own.
velmora_bmp_test(version -DINPUT=--version -DEXPECT_EXIT=0
  "-DEXPECT_STDOUT=velmora-bmp ${PROJECT_VERSION}")
