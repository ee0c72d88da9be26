# velmora-bmp run on small pictures made by the shared builder; each run is checked by
# check_velmora_bmp.cmake.
set(VelmoraBmpFixtures ${CMAKE_CURRENT_BINARY_DIR}/velmora_bmp_pictures)
set(VelmoraBmpOutput ${CMAKE_CURRENT_BINARY_DIR}/velmora_bmp)
file(MAKE_DIRECTORY ${VelmoraBmpFixtures} ${VelmoraBmpOutput})

add_executable(velmora_bmp_fixtures velmora_bmp/velmora_bmp_fixtures.cpp)
target_link_libraries(velmora_bmp_fixtures PRIVATE velmora_bmp_builder)
velmora_target_options(velmora_bmp_fixtures)
# Palette refusals name the table's length, with the article English puts before it: "an"
# where the number is read with a vowel first (eight, eleven, eighteen, eighty-one), else "a"
# (twenty-eight, a hundred and eight, ...).
set(RefusedTables "8|an 8" "11|an 11" "18|an 18" "28|a 28" "81|an 81" "108|a 108"
  "111|a 111" "180|a 180" "255|a 255")
set(RefusedTableLengths "")
foreach(table IN LISTS RefusedTables)
  string(REGEX REPLACE "\\|.*" "" length "${table}")
  list(APPEND RefusedTableLengths ${length})
endforeach()
add_test(NAME velmora_bmp_make_fixtures
  COMMAND velmora_bmp_fixtures ${VelmoraBmpFixtures} ${RefusedTableLengths})
set_tests_properties(velmora_bmp_make_fixtures PROPERTIES FIXTURES_SETUP VelmoraBmpPictures TIMEOUT 30)

# Each case has a folder of its own for what it writes, @OUT@ in its arguments, so that no
# case sees another's files.
function(velmora_bmp_test name)
  set(scratch ${VelmoraBmpOutput}/${name})
  file(MAKE_DIRECTORY ${scratch})
  string(REPLACE "@OUT@" "${scratch}" arguments "${ARGN}")
  add_test(NAME velmora_bmp_${name}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:velmora-bmp> -DSCRATCH=${scratch} ${arguments}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_velmora_bmp.cmake)
  set_tests_properties(velmora_bmp_${name} PROPERTIES FIXTURES_REQUIRED VelmoraBmpPictures
    SKIP_REGULAR_EXPRESSION "skipped: " TIMEOUT 30)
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
velmora_bmp_test(texture_to_ppm -DINPUT=${texture} -DOUTPUT=@OUT@/texture.ppm
  -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${TexturePpm}
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote @OUT@/texture.ppm")
# The exit status is the verdict: 0 a texture, 3 a picture that loads but is none.
set(Texture 0)
set(NotTexture 3)
velmora_bmp_test(odd_sides_to_ppm -DINPUT=${odd} -DOUTPUT=@OUT@/odd.ppm
  -DEXPECT_EXIT=${NotTexture} -DEXPECT_PPM_HEX=${OddPpm}
  "-DEXPECT_STDOUT=${odd}: 3 x 1, 8-bit|${NoPowerOfTwo}|wrote @OUT@/odd.ppm")
# A 12-byte header keeps its bit count elsewhere; 6 is even but no power of two; 1 is 2 to the 0.
foreach(picture "core_2x2_24|2 x 2, 24-bit|${PowerOfTwo}|${Texture}"
    "even_6x4_24|6 x 4, 24-bit|${NoPowerOfTwo}|${NotTexture}"
    "side_1x1_24|1 x 1, 24-bit|${PowerOfTwo}|${Texture}"
    "side_4x1_24|4 x 1, 24-bit|${PowerOfTwo}|${Texture}")
  string(REPLACE "|" ";" picture "${picture}")
  list(GET picture 0 fixture)
  list(GET picture 1 sides)
  list(GET picture 2 verdict)
  list(GET picture 3 exit)
  set(path ${VelmoraBmpFixtures}/${fixture}.bmp)
  velmora_bmp_test(reads_${fixture} -DINPUT=${path} -DEXPECT_EXIT=${exit}
    "-DEXPECT_STDOUT=${path}: ${sides}|${verdict}")
endforeach()
# An existing file is replaced by the whole picture.
velmora_bmp_test(replaces_an_old_file -DINPUT=${texture} -DOUTPUT=@OUT@/replaced.ppm
  "-DOUTPUT_OLD_TEXT=an old picture" -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${TexturePpm}
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote @OUT@/replaced.ppm")

# Refusals: the loader's text on standard error with the decoder's reason behind it, exit 1,
# no picture written; a header the loader does not read is followed by how to save one it
# reads.
include(${PROJECT_SOURCE_DIR}/tests/support/expected_texts.cmake)
velmora_expected_text(UnknownFormat UnknownFormat)
velmora_expected_text(ConversionFailed ConversionFailed)
velmora_expected_text(OpenFailedBefore OpenFailedBefore)
include(${PROJECT_SOURCE_DIR}/tests/support/bmp_reasons.cmake)
velmora_bmp_reason(UnknownHeader UnknownHeaderReason)
velmora_bmp_reason(RowsCut RowsCutReason)
velmora_bmp_reason(NoBytes NoBytesReason)
set(HeaderHint
  "velmora-bmp: the loader reads only the 40-byte information header (and the old"
  "12-byte one). Save the picture without the colour-space header of 108 or 124 bytes:"
  "with ImageMagick's BMP3: prefix (convert in.png BMP3:out.bmp), from GIMP with 'Do not"
  "write color space information' ticked in its BMP export, or from Paint as a 24-bit"
  "Bitmap. PIL's BMP files load as they are.")
string(REPLACE ";" "|" HeaderHint "${HeaderHint}")
set(UnknownHeader "${UnknownFormat} (${UnknownHeaderReason})|${HeaderHint}")
foreach(refusal "header_108|${UnknownHeader}" "header_124|${UnknownHeader}"
    "truncated|${ConversionFailed} (${RowsCutReason})"
    "index_past_table|${ConversionFailed} (palette index past the end of a 2-colour palette)")
  string(REPLACE "|" ";" refusal "${refusal}")
  list(GET refusal 0 fixture)
  list(SUBLIST refusal 1 -1 text)
  string(REPLACE ";" "|" text "${text}")
  velmora_bmp_test(refuses_${fixture} -DINPUT=${VelmoraBmpFixtures}/${fixture}.bmp
    -DOUTPUT=@OUT@/${fixture}.ppm -DEXPECT_EXIT=1 "-DEXPECT_STDERR=${text}")
endforeach()
foreach(table IN LISTS RefusedTables)
  string(REPLACE "|" ";" table "${table}")
  list(GET table 0 length)
  list(GET table 1 named)
  velmora_bmp_test(refuses_an_index_past_${length}_colours
    -DINPUT=${VelmoraBmpFixtures}/index_past_${length}.bmp -DEXPECT_EXIT=1
    "-DEXPECT_STDERR=${ConversionFailed} (palette index past the end of ${named}-colour palette)")
endforeach()
foreach(unopenable "empty|${NoBytesReason}" "missing|cannot be read: No such file or directory")
  string(REPLACE "|" ";" unopenable "${unopenable}")
  list(GET unopenable 0 fixture)
  list(GET unopenable 1 reason)
  set(path ${VelmoraBmpFixtures}/${fixture}.bmp)
  velmora_bmp_test(refuses_${fixture} -DINPUT=${path} -DOUTPUT=@OUT@/${fixture}.ppm
    -DEXPECT_EXIT=1 "-DEXPECT_STDERR=${OpenFailedBefore}${path}. (${reason})")
endforeach()

# A regular file longer than any acceptable picture needs is refused by its size, without a
# read (every read of it would fail); a picture followed by zeros up to that length is read.
# A device keeps the bounded read: it is refused after reading one byte past that length.
set(LongestFileBytes 357915018) # headers, a full colour table, 256 MiB / 3 pixels of 4 bytes
math(EXPR JustTooLong "${LongestFileBytes} + 1")
set(sparse @OUT@/sparse.bmp)
set(TooLongText "is longer than ${LongestFileBytes} bytes, more than any picture the decoder accepts needs")
foreach(long "sparse_10_GB|10000000000" "sparse_just_too_long|${JustTooLong}")
  string(REPLACE "|" ";" long "${long}")
  list(GET long 0 name)
  list(GET long 1 bytes)
  velmora_bmp_test(refuses_a_${name}_file_unread -DINPUT=${sparse} -DINPUT_SIZE=${bytes}
    -DINPUT_READS_FAIL=ON -DEXPECT_EXIT=1 "-DEXPECT_STDERR=velmora-bmp: ${sparse} ${TooLongText}")
endforeach()
set(longest @OUT@/longest.bmp)
velmora_bmp_test(reads_a_picture_of_the_longest_length -DINPUT=${longest} -DINPUT_FROM=${texture}
  -DINPUT_SIZE=${LongestFileBytes} -DEXPECT_EXIT=0 "-DEXPECT_STDOUT=${longest}: 2 x 2, 24-bit|${PowerOfTwo}")
velmora_bmp_test(refuses_a_device_too_long -DINPUT=/dev/zero -DEXPECT_EXIT=1
  "-DEXPECT_STDERR=velmora-bmp: /dev/zero ${TooLongText}")
set_tests_properties(velmora_bmp_reads_a_picture_of_the_longest_length
  velmora_bmp_refuses_a_device_too_long PROPERTIES TIMEOUT 60)

# A failed write removes nothing it did not make and names the system's reason: a link to a
# device that refuses writes stays, an old file keeps its bytes when the picture cannot be
# written whole (2 KiB allowed), and a folder that does not exist is not made.
set(large ${VelmoraBmpFixtures}/large_64x64_24.bmp)
velmora_bmp_test(keeps_a_link_to_a_full_device -DINPUT=${texture}
  -DOUTPUT=@OUT@/full.ppm -DOUTPUT_LINK_TO=/dev/full -DEXPECT_EXIT=1
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}"
  "-DEXPECT_STDERR=velmora-bmp: cannot write @OUT@/full.ppm: No space left on device")
# A file-size limit fails the write whether or not the signal it sends is ignored.
foreach(limit "old_file_signal_ignored|ignored|-DOUTPUT_OLD_TEXT=an old picture"
    "old_file|default|-DOUTPUT_OLD_TEXT=an old picture" "new_file|default|")
  string(REPLACE "|" ";" limit "${limit}")
  list(GET limit 0 id)
  list(GET limit 1 signal)
  list(GET limit 2 old)
  velmora_bmp_test(file_size_limit_keeps_${id} -DINPUT=${large} -DOUTPUT=@OUT@/limited_${id}.ppm
    ${old} -DFILE_SIZE_LIMIT=4 -DFILE_SIZE_SIGNAL=${signal} -DEXPECT_EXIT=1
    "-DEXPECT_STDOUT=${large}: 64 x 64, 24-bit|${PowerOfTwo}"
    "-DEXPECT_STDERR=velmora-bmp: cannot write @OUT@/limited_${id}.ppm: File too large")
endforeach()
# OUT is checked before the picture is read: a folder that does not exist is named, and
# neither the report nor the decoder's refusal of a bad picture comes.
set(nowhere @OUT@/no/such/folder/out.ppm)
foreach(picture "good|${texture}" "refused|${VelmoraBmpFixtures}/header_108.bmp")
  string(REPLACE "|" ";" picture "${picture}")
  list(GET picture 0 kind)
  list(GET picture 1 path)
  velmora_bmp_test(names_a_missing_folder_before_a_${kind}_picture -DINPUT=${path}
    -DOUTPUT=${nowhere} -DEXPECT_EXIT=1
    "-DEXPECT_STDERR=velmora-bmp: cannot write ${nowhere}: No such file or directory")
endforeach()

# The input is never replaced by its own picture: not under its own name, nor through a
# symbolic or a hard link. Nothing is decoded or written.
set(same @OUT@/same.bmp)
foreach(name "by_name|${same}|" "through_a_link|@OUT@/same_link.ppm|-DOUTPUT_LINK_TO=${same}"
    "through_a_hard_link|@OUT@/same_hard.ppm|-DOUTPUT_HARD_LINK_TO=${same}")
  string(REPLACE "|" ";" name "${name}")
  list(GET name 0 how)
  list(GET name 1 output)
  list(GET name 2 link)
  velmora_bmp_test(refuses_the_input_as_output_${how} -DINPUT=${same} -DINPUT_FROM=${texture}
    -DOUTPUT=${output} ${link} -DEXPECT_EXIT=1
    "-DEXPECT_STDERR=velmora-bmp: cannot write ${output}: input and output are the same file")
endforeach()

# Stopped while the picture is written (the signal comes at the first write into the
# temporary file): the temporary file goes, the old file or no file stays, and the tool ends
# by the signal. One killed outright leaves its file behind, and a later run still writes.
foreach(stop "INT|User interrupt|" "TERM|Subprocess terminated|-DOUTPUT_OLD_TEXT=an old picture"
    "HUP|SIGHUP|-DOUTPUT_OLD_TEXT=an old picture" "QUIT|SIGQUIT|" "ALRM|SIGALRM|"
    "USR1|SIGUSR1|-DOUTPUT_OLD_TEXT=an old picture" "XCPU|SIGXCPU|")
  string(REPLACE "|" ";" stop "${stop}")
  list(GET stop 0 signal)
  list(GET stop 1 ended)
  list(GET stop 2 old)
  velmora_bmp_test(removes_its_file_on_SIG${signal} -DINPUT=${large}
    -DOUTPUT=@OUT@/stopped_${signal}.ppm ${old} -DSIGNAL_AT_FIRST_WRITE=${signal}
    "-DEXPECT_EXIT=${ended}")
endforeach()
# A fault is a crash, not a stop: the tool does not catch it, so its temporary file stays, and
# the run ends as the fault ends it: by the signal, or in the sanitizer's report for the faults
# the sanitizer handles.
foreach(fault "SEGV|Segmentation fault|SEGV" "BUS|Bus error|BUS" "ILL|Illegal instruction|"
    "FPE|Floating-point exception|FPE" "TRAP|SIGTRAP|" "SYS|SIGSYS|" "ABRT|Subprocess aborted|")
  string(REPLACE "|" ";" fault "${fault}")
  list(GET fault 0 signal)
  list(GET fault 1 ended)
  list(GET fault 2 sanitizerReport)
  set(end "-DEXPECT_EXIT=${ended}")
  if(VELMORA_SANITIZE AND NOT sanitizerReport STREQUAL "")
    set(end -DEXPECT_EXIT=1 "-DEXPECT_STDERR_HAS=ERROR: AddressSanitizer: ${sanitizerReport} on")
  endif()
  velmora_bmp_test(leaves_its_file_on_SIG${signal} -DINPUT=${large}
    -DOUTPUT=@OUT@/crashed_${signal}.ppm -DSIGNAL_AT_FIRST_WRITE=${signal} -DEXPECT_LEFT_BEHIND=ON
    ${end})
endforeach()
velmora_bmp_test(writes_after_a_killed_run -DINPUT=${texture}
  -DOUTPUT=@OUT@/after_kill.ppm -DKILLED_RUN_FIRST=ON -DEXPECT_EXIT=0
  -DEXPECT_PPM_HEX=${TexturePpm}
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote @OUT@/after_kill.ppm")

# "-" is standard output, and so is /dev/stdout: the report then goes to standard error.
foreach(stream "dash|-|standard output" "dev_stdout|/dev/stdout|/dev/stdout")
  string(REPLACE "|" ";" stream "${stream}")
  list(GET stream 0 id)
  list(GET stream 1 name)
  list(GET stream 2 shown)
  velmora_bmp_test(writes_standard_output_as_${id} -DINPUT=${odd} -DOUTPUT=${name}
    -DEXPECT_EXIT=${NotTexture}
    -DEXPECT_STDOUT_HEX=${OddPpm} "-DEXPECT_STDERR=${odd}: 3 x 1, 8-bit|${NoPowerOfTwo}|wrote ${shown}")
endforeach()
velmora_bmp_test(reads_standard_input -DINPUT=- -DSTDIN_FILE=${texture} -DEXPECT_EXIT=0
  "-DEXPECT_STDOUT=standard input: 2 x 2, 24-bit|${PowerOfTwo}")
# A report or a help text that cannot reach standard output fails the tool.
foreach(full "report|${texture}" "version|--version")
  string(REPLACE "|" ";" full "${full}")
  list(GET full 0 what)
  list(GET full 1 input)
  velmora_bmp_test(fails_when_standard_output_is_full_${what} -DINPUT=${input}
    -DSTDOUT_FILE=/dev/full -DEXPECT_EXIT=1
    "-DEXPECT_STDERR=velmora-bmp: cannot write standard output: No space left on device")
endforeach()

# An existing file keeps its mode when replaced, and a new one gets the mode the umask leaves.
foreach(mode 640 666)
  velmora_bmp_test(keeps_mode_${mode} -DINPUT=${texture} -DOUTPUT=@OUT@/mode_${mode}.ppm
    "-DOUTPUT_OLD_TEXT=an old picture" -DOUTPUT_OLD_MODE=${mode} -DEXPECT_EXIT=0
    -DEXPECT_PPM_HEX=${TexturePpm} -DEXPECT_MODE=${mode}
    "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote @OUT@/mode_${mode}.ppm")
endforeach()
foreach(umask "027|640" "002|664")
  string(REPLACE "|" ";" umask "${umask}")
  list(GET umask 0 mask)
  list(GET umask 1 mode)
  velmora_bmp_test(new_file_under_umask_${mask} -DINPUT=${texture}
    -DOUTPUT=@OUT@/umask_${mask}.ppm -DUMASK=${mask} -DEXPECT_EXIT=0
    -DEXPECT_PPM_HEX=${TexturePpm} -DEXPECT_MODE=${mode}
    "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote @OUT@/umask_${mask}.ppm")
endforeach()

# A file the user may not write is refused with the system's reason, as cp refuses it (run as
# an ordinary user); root may write it, as with cp, and its mode and owner are kept.
set(OtherUser 65534) # nobody
set(readOnly @OUT@/read_only.ppm)
velmora_bmp_test(refuses_a_read_only_file -DINPUT=${texture} -DOUTPUT=${readOnly}
  "-DOUTPUT_OLD_TEXT=an old picture" -DOUTPUT_OLD_MODE=444 -DUNPRIVILEGED=${OtherUser} -DEXPECT_EXIT=1
  "-DEXPECT_STDERR=velmora-bmp: cannot write ${readOnly}: Permission denied")
set(rootOnly @OUT@/root_read_only.ppm)
velmora_bmp_test(root_replaces_a_read_only_file -DINPUT=${texture} -DOUTPUT=${rootOnly}
  "-DOUTPUT_OLD_TEXT=an old picture" -DOUTPUT_OLD_MODE=444 -DOUTPUT_OLD_OWNER=${OtherUser}
  -DROOT_ONLY=ON -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${TexturePpm} -DEXPECT_MODE=444
  -DEXPECT_OWNER=${OtherUser} "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote ${rootOnly}")

# A dangling link is written through (its target made) and stays; a loop is refused.
set(dangling @OUT@/dangling.ppm)
velmora_bmp_test(writes_through_a_dangling_link -DINPUT=${texture} -DOUTPUT=${dangling}
  -DOUTPUT_LINK_TO=dangling_target.ppm -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${TexturePpm}
  "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote ${dangling}")
set(loop @OUT@/loop.ppm)
velmora_bmp_test(refuses_a_link_loop -DINPUT=${texture} -DOUTPUT=${loop} -DOUTPUT_LINK_TO=loop.ppm
  -DEXPECT_EXIT=1 "-DEXPECT_STDERR=velmora-bmp: cannot write ${loop}: Too many levels of symbolic links")

# The longest names a folder allows still leave room for the temporary file.
foreach(length 242 255)
  math(EXPR stem "${length} - 4")
  string(REPEAT "n" ${stem} name)
  set(named @OUT@/${name}.ppm)
  velmora_bmp_test(writes_a_name_of_${length}_bytes -DINPUT=${texture} -DOUTPUT=${named}
    -DEXPECT_EXIT=0 -DEXPECT_PPM_HEX=${TexturePpm}
    "-DEXPECT_STDOUT=${texture}: 2 x 2, 24-bit|${PowerOfTwo}|wrote ${named}")
endforeach()

# The command line: help on standard output, options ended by --, wrong use refused with the
# usage on standard error, exit 2.
set(UsageLine "usage: velmora-bmp [--] FILE.bmp [OUT.ppm]")
foreach(help "long|--help|" "short|-h|" "after_a_file|--help|-DOPTIONS=${texture}")
  string(REPLACE "|" ";" help "${help}")
  list(GET help 0 id)
  list(GET help 1 option)
  list(GET help 2 before)
  velmora_bmp_test(help_${id} ${before} -DINPUT=${option} -DEXPECT_EXIT=0
    "-DEXPECT_STDOUT_FIRST_LINE=${UsageLine}")
endforeach()
velmora_bmp_test(options_end_at_double_dash -DWORKING_DIRECTORY=${VelmoraBmpFixtures} -DOPTIONS=--
  -DINPUT=-dash.bmp -DEXPECT_EXIT=0 "-DEXPECT_STDOUT=-dash.bmp: 2 x 2, 24-bit|${PowerOfTwo}")
velmora_bmp_test(refuses_an_unknown_option -DWORKING_DIRECTORY=${VelmoraBmpFixtures}
  -DINPUT=-dash.bmp -DEXPECT_EXIT=2 "-DEXPECT_STDERR=velmora-bmp: unknown option -dash.bmp|${UsageLine}")
velmora_bmp_test(refuses_no_file -DEXPECT_EXIT=2
  "-DEXPECT_STDERR=${UsageLine}|Try velmora-bmp --help for more.")
velmora_bmp_test(refuses_three_files "-DOPTIONS=${texture}\;${texture}" -DINPUT=${texture}
  -DEXPECT_EXIT=2 "-DEXPECT_STDERR=${UsageLine}|Try velmora-bmp --help for more.")

# The version is the project's own.
velmora_bmp_test(version -DINPUT=--version -DEXPECT_EXIT=0
  "-DEXPECT_STDOUT=velmora-bmp ${PROJECT_VERSION}")

# Writing OUT, one case each of tests/velmora_bmp/output_cases.py (Debian's Python, its
# standard library only): swaps made between the check of OUT and the write, and the setups
# where the tool must do as cp does. Exit status 77 is a case that needs root, run without.
set(VelmoraBmpOutputCases ${CMAKE_CURRENT_LIST_DIR}/output_cases.py)
execute_process(COMMAND /usr/bin/python3 ${VelmoraBmpOutputCases} --list
  OUTPUT_VARIABLE outputCases RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "cannot list the cases of ${VelmoraBmpOutputCases}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VelmoraBmpOutputCases})
string(REGEX MATCHALL "[a-z0-9_]+" outputCases "${outputCases}")
foreach(case IN LISTS outputCases)
  add_test(NAME velmora_bmp_output_${case}
    COMMAND /usr/bin/python3 ${VelmoraBmpOutputCases} --tool $<TARGET_FILE:velmora-bmp>
            --pictures ${VelmoraBmpFixtures} --scratch ${VelmoraBmpOutput}/output_cases
            --texture-ppm ${TexturePpm} ${case})
  set_tests_properties(velmora_bmp_output_${case} PROPERTIES FIXTURES_REQUIRED VelmoraBmpPictures
    SKIP_RETURN_CODE 77 TIMEOUT 30)
endforeach()
