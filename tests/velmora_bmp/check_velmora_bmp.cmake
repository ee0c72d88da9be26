# Runs velmora-bmp once as a user would and checks what it says and writes.
#   -DTOOL=path -DSCRATCH=folder [-DOPTIONS=arguments] [-DINPUT=picture] [-DOUTPUT=ppm]
#   -DEXPECT_EXIT=code          an OUTPUT in SCRATCH is prepared and checked; any other (such as
#                               -, /dev/stdout) is passed on and never touched
#   [-DEXPECT_STDOUT=lines] [-DEXPECT_STDERR=lines]   lines separated by |, each ending in \n
#   [-DEXPECT_PPM_HEX=hex]      the whole file OUTPUT (past its links) must hold; without it,
#                               OUTPUT must be as it was before the run
#   [-DEXPECT_MODE=octal]       the mode of the file OUTPUT names afterwards, as `stat -c %a`
#   [-DEXPECT_OWNER=uid]        its owner afterwards
#   [-DINPUT_FROM=picture]      INPUT is made a copy of this picture first
#   [-DINPUT_SIZE=bytes]        INPUT is then extended (sparse) or made a sparse file this long
#   [-DINPUT_READS_FAIL=ON]     every read of INPUT fails with EIO (strace injects it)
#   [-DEXPECT_STDOUT_HEX=hex]   standard output held these bytes
#   [-DEXPECT_STDOUT_FIRST_LINE=text]   its first line, the rest unchecked
#   [-DSTDIN_FILE=path] [-DSTDOUT_FILE=path]   standard input from, standard output into a file
#   [-DWORKING_DIRECTORY=dir]
#   [-DOUTPUT_LINK_TO=path]     OUTPUT is made a symbolic link to path, and must still be one;
#                               a relative path is removed first, so that the link dangles
#   [-DOUTPUT_HARD_LINK_TO=path] OUTPUT is made a second name of path
#   [-DOUTPUT_OLD_TEXT=text]    OUTPUT is made a file holding this text
#   [-DOUTPUT_OLD_MODE=octal] [-DOUTPUT_OLD_OWNER=uid]   and given this mode and owner
#   [-DFILE_SIZE_LIMIT=blocks]  the tool runs with RLIMIT_FSIZE (ulimit -f) set this low, so
#                               that a write past it fails
#   [-DFILE_SIZE_SIGNAL=ignored|default]   and with SIGXFSZ so (ignored when not given)
#   [-DUMASK=octal]             the tool runs with this umask
#   [-DUNPRIVILEGED=uid]        the tool runs as an ordinary user: as root, as this one, on
#                               copies that user can reach (INPUT, OUTPUT's folder, the tool)
#   [-DROOT_ONLY=ON]            the case needs root and is skipped otherwise
#   [-DSIGNAL_AT_FIRST_WRITE=name]   the tool gets this signal (INT, QUIT, ...) at its first
#                               write, which must be one into its temporary file (strace
#                               delivers it; no core file is written)
#   [-DKILLED_RUN_FIRST=ON]     a run killed (SIGKILL) at its first write comes first and
#                               leaves its temporary file behind
#   [-DEXPECT_LEFT_BEHIND=ON]   the run must leave its temporary file, which the case removes
#   [-DEXPECT_STDERR_HAS=text]  standard error must hold this text, the rest unchecked (a
#                               sanitizer's report, whose addresses vary)
set(TemporaryGlob ".velmora-bmp-*")
execute_process(COMMAND id -u OUTPUT_VARIABLE userId OUTPUT_STRIP_TRAILING_WHITESPACE)
if(ROOT_ONLY AND NOT userId STREQUAL "0")
  message("skipped: this case needs root")
  return()
endif()

# Every failure of the case comes here, so that the private folder (below) goes with it.
function(fail text)
  remove_private_folder()
  message(FATAL_ERROR "${text}")
endfunction()

function(remove_private_folder)
  if(DEFINED PrivateFolder)
    file(REMOVE_RECURSE "${PrivateFolder}")
    file(REMOVE "${PrivateFolderNote}")
  endif()
endfunction()

function(must_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE done)
  if(NOT done EQUAL 0)
    fail("cannot prepare the case: ${ARGN}")
  endif()
endfunction()

# What a regular file OUTPUT (past its links) holds; nothing for anything else, so that a
# device is never read.
function(regular_content path result)
  set(content "")
  execute_process(COMMAND stat -L -c %F "${path}" OUTPUT_VARIABLE type ERROR_QUIET)
  if(type MATCHES "^regular")
    file(SHA256 "${path}" content)
  endif()
  set(${result} "${content}" PARENT_SCOPE)
endfunction()

function(leftovers_in folder result)
  file(GLOB found "${folder}/${TemporaryGlob}")
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# A case run as another user works on copies that user can reach: the build tree may lie
# where only its owner may enter (a clone in a folder of mode 700, or made under umask 077).
# The copies go into a private folder of the case's own in the temporary folder. That folder,
# the tool and INPUT in it are root's, which others may read but not change; OUTPUT's folder
# inside is prepared by root and only then given to that user, and taken back before it is
# checked, so root never works in a folder another user may change. It is removed at the
# end, pass or fail; one left by a run that was killed is removed by the case's next run,
# which notes its name in SCRATCH.
set(PrivateFolderNote "${SCRATCH}/private_folder")
if(EXISTS "${PrivateFolderNote}")
  file(READ "${PrivateFolderNote}" stale)
  if(stale MATCHES "/velmora-bmp-case\\.[A-Za-z0-9]+$" AND IS_DIRECTORY "${stale}"
     AND NOT IS_SYMLINK "${stale}")
    file(REMOVE_RECURSE "${stale}")
  endif()
  file(REMOVE "${PrivateFolderNote}")
endif()
function(private_copy from to mode)
  file(COPY_FILE "${from}" "${to}" RESULT copied)
  if(NOT copied EQUAL 0)
    fail("cannot copy ${from} into the private folder: ${copied}")
  endif()
  must_run(chmod ${mode} "${to}")
endfunction()
if(DEFINED UNPRIVILEGED AND userId STREQUAL "0")
  set(reachable "")
  foreach(place "$ENV{TMPDIR}" /tmp)
    if(NOT place STREQUAL "" AND reachable STREQUAL "")
      execute_process(COMMAND setpriv --reuid=${UNPRIVILEGED} --regid=${UNPRIVILEGED}
                              --clear-groups test -d "${place}" -a -x "${place}"
                      RESULT_VARIABLE entered)
      if(entered EQUAL 0)
        set(reachable "${place}")
      endif()
    endif()
  endforeach()
  if(reachable STREQUAL "")
    fail("no temporary folder that user ${UNPRIVILEGED} can enter ($ENV{TMPDIR}, /tmp)")
  endif()
  execute_process(COMMAND mktemp -d "${reachable}/velmora-bmp-case.XXXXXX"
                  OUTPUT_VARIABLE madeFolder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    fail("cannot make a private folder in ${reachable}")
  endif()
  set(PrivateFolder "${madeFolder}")
  file(WRITE "${PrivateFolderNote}" "${PrivateFolder}")
  set(privateScratch "${PrivateFolder}/out")
  file(MAKE_DIRECTORY "${privateScratch}")
  must_run(chmod 755 "${PrivateFolder}")
  must_run(chmod 700 "${privateScratch}")
  private_copy("${TOOL}" "${PrivateFolder}/velmora-bmp" 755)
  set(TOOL "${PrivateFolder}/velmora-bmp")
  # The expected texts name the paths of the build tree; the tool is shown the copies.
  foreach(path INPUT OUTPUT)
    if(NOT DEFINED ${path} OR "${${path}}" STREQUAL "-")
      continue()
    endif()
    set(given "${${path}}")
    string(FIND "${given}" "${SCRATCH}/" inScratch)
    if(inScratch EQUAL 0)
      string(LENGTH "${SCRATCH}" prefix)
      string(SUBSTRING "${given}" ${prefix} -1 rest)
      set(copy "${privateScratch}${rest}")
    elseif(path MATCHES "^INPUT$")
      get_filename_component(name "${given}" NAME)
      set(copy "${PrivateFolder}/${name}")
      private_copy("${given}" "${copy}" 644)
    else()
      fail("an OUTPUT of a case run as user ${UNPRIVILEGED} must lie in ${SCRATCH}")
    endif()
    set(${path} "${copy}")
    foreach(expected EXPECT_STDOUT EXPECT_STDERR)
      string(REPLACE "${given}" "${copy}" ${expected} "${${expected}}")
    endforeach()
  endforeach()
  set(SCRATCH "${privateScratch}")
endif()

# Only files in SCRATCH are ever made or removed.
string(FIND "${INPUT}" "${SCRATCH}/" scratchAt)
if((DEFINED INPUT_FROM OR DEFINED INPUT_SIZE) AND NOT scratchAt EQUAL 0)
  fail("an INPUT to make must lie in ${SCRATCH}")
endif()
if(DEFINED INPUT_FROM)
  file(REMOVE "${INPUT}")
  file(COPY_FILE "${INPUT_FROM}" "${INPUT}")
endif()
if(DEFINED INPUT_SIZE)
  if(NOT DEFINED INPUT_FROM)
    file(REMOVE "${INPUT}")
  endif()
  must_run(truncate -s ${INPUT_SIZE} "${INPUT}")
endif()

set(arguments ${OPTIONS})
if(DEFINED INPUT)
  list(APPEND arguments "${INPUT}")
endif()
string(FIND "${OUTPUT}" "${SCRATCH}/" scratchAt)
if(DEFINED OUTPUT AND scratchAt EQUAL 0)
  get_filename_component(outputFolder "${OUTPUT}" DIRECTORY)
  if(NOT OUTPUT STREQUAL INPUT)
    file(REMOVE "${OUTPUT}")
  endif()
  leftovers_in("${outputFolder}" leftovers)
  if(leftovers)
    file(REMOVE ${leftovers})
  endif()
  if(DEFINED OUTPUT_LINK_TO)
    if(NOT IS_ABSOLUTE "${OUTPUT_LINK_TO}")
      file(REMOVE "${outputFolder}/${OUTPUT_LINK_TO}")
    endif()
    file(CREATE_LINK "${OUTPUT_LINK_TO}" "${OUTPUT}" SYMBOLIC)
  elseif(DEFINED OUTPUT_HARD_LINK_TO)
    file(CREATE_LINK "${OUTPUT_HARD_LINK_TO}" "${OUTPUT}")
  elseif(DEFINED OUTPUT_OLD_TEXT)
    file(WRITE "${OUTPUT}" "${OUTPUT_OLD_TEXT}")
  endif()
  if(DEFINED OUTPUT_OLD_MODE)
    must_run(chmod ${OUTPUT_OLD_MODE} "${OUTPUT}")
  endif()
  if(DEFINED OUTPUT_OLD_OWNER)
    must_run(chown ${OUTPUT_OLD_OWNER} "${OUTPUT}")
  endif()
  regular_content("${OUTPUT}" outputBefore)
  list(APPEND arguments "${OUTPUT}")
elseif(DEFINED OUTPUT)
  list(APPEND arguments "${OUTPUT}")
endif()

# The command, wrapped from the inside out: the shell settings, the user, the tracer (under
# which the leak checker of a sanitizer build cannot run).
set(command "${TOOL}" ${arguments})
set(prelude "")
if(DEFINED FILE_SIZE_LIMIT)
  if(NOT FILE_SIZE_SIGNAL STREQUAL "default")
    string(APPEND prelude "trap '' XFSZ && ")
  endif()
  string(APPEND prelude "ulimit -f ${FILE_SIZE_LIMIT} && ")
endif()
if(DEFINED UMASK)
  string(APPEND prelude "umask ${UMASK} && ")
endif()
if(NOT prelude STREQUAL "")
  set(command sh -c "${prelude}exec \"$0\" \"$@\"" ${command})
endif()
if(DEFINED UNPRIVILEGED AND userId STREQUAL "0")
  set(command setpriv --reuid=${UNPRIVILEGED} --regid=${UNPRIVILEGED} --clear-groups ${command})
endif()
set(tracer strace -E ASAN_OPTIONS=detect_leaks=0)
# A machine whose processes may not trace others (no ptrace in a container, say) cannot run
# the traced cases: they are reported as skipped, not as passed.
if(DEFINED INPUT_READS_FAIL OR DEFINED SIGNAL_AT_FIRST_WRITE OR KILLED_RUN_FIRST)
  execute_process(COMMAND ${tracer} -o /dev/null true RESULT_VARIABLE traced OUTPUT_QUIET
                  ERROR_VARIABLE traceError)
  if(NOT traced EQUAL 0)
    remove_private_folder()
    message("skipped: strace cannot trace here: ${traceError}")
    return()
  endif()
endif()
if(DEFINED INPUT_READS_FAIL)
  set(command ${tracer} -o /dev/null -P "${INPUT}" -e trace=read -e inject=read:error=EIO ${command})
elseif(DEFINED SIGNAL_AT_FIRST_WRITE)
  string(RANDOM LENGTH 8 traceName)
  set(traceLog "${outputFolder}/trace-${traceName}.log")
  set(command ${tracer} -o "${traceLog}" -y -e trace=write
      -e inject=write:signal=SIG${SIGNAL_AT_FIRST_WRITE}:when=1 ${command})
  # A signal whose default writes a core file writes none into the build tree.
  set(command sh -c "ulimit -c 0 && exec \"$0\" \"$@\"" ${command})
endif()

if(KILLED_RUN_FIRST)
  execute_process(COMMAND ${tracer} -o /dev/null -e trace=write -e inject=write:signal=SIGKILL:when=1
                          ${command} OUTPUT_QUIET ERROR_QUIET)
  leftovers_in("${outputFolder}" killed)
  list(LENGTH killed count)
  if(NOT count EQUAL 1)
    fail("the killed run left [${killed}] instead of one temporary file")
  endif()
endif()

set(streams OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
if(DEFINED STDOUT_FILE)
  set(streams OUTPUT_FILE "${STDOUT_FILE}" ERROR_VARIABLE stderr)
endif()
if(DEFINED STDIN_FILE)
  list(APPEND streams INPUT_FILE "${STDIN_FILE}")
endif()
if(DEFINED WORKING_DIRECTORY)
  list(APPEND streams WORKING_DIRECTORY "${WORKING_DIRECTORY}")
endif()
if(DEFINED PrivateFolder)
  must_run(chown ${UNPRIVILEGED}:${UNPRIVILEGED} "${SCRATCH}")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE exitCode ${streams})
if(DEFINED PrivateFolder)
  must_run(chown 0:0 "${SCRATCH}")
endif()
# The trace is read at once and removed, so that no failure below leaves it.
if(DEFINED traceLog)
  file(STRINGS "${traceLog}" traceWrites REGEX "^write\\(")
  file(REMOVE "${traceLog}")
endif()
if(DEFINED INPUT_SIZE)
  file(REMOVE "${INPUT}")
endif()
# The killed run's file must still be there (the tool removes only what it made), and it goes
# before the check for leftovers of this run.
if(KILLED_RUN_FIRST)
  if(NOT EXISTS "${killed}")
    fail("${killed}, which the checked run did not make, was removed")
  endif()
  file(REMOVE "${killed}")
endif()

function(expect_lines what actual lines)
  set(expected "")
  if(NOT lines STREQUAL "")
    string(REPLACE "|" "\n" expected "${lines}\n")
  endif()
  if(NOT actual STREQUAL expected)
    fail("${what} was\n[${actual}]\nexpected\n[${expected}]")
  endif()
endfunction()

if(NOT exitCode STREQUAL EXPECT_EXIT)
  fail("exit code ${exitCode}, expected ${EXPECT_EXIT}; stderr: ${stderr}")
endif()
if(DEFINED EXPECT_STDOUT_HEX)
  string(HEX "${stdout}" written)
  if(NOT written STREQUAL EXPECT_STDOUT_HEX)
    fail("standard output held\n${written}\nexpected\n${EXPECT_STDOUT_HEX}")
  endif()
elseif(DEFINED EXPECT_STDOUT_FIRST_LINE)
  string(FIND "${stdout}" "\n" lineEnd)
  string(SUBSTRING "${stdout}" 0 ${lineEnd} firstLine)
  if(NOT firstLine STREQUAL EXPECT_STDOUT_FIRST_LINE)
    fail("standard output began\n[${firstLine}]\nexpected\n[${EXPECT_STDOUT_FIRST_LINE}]")
  endif()
elseif(NOT DEFINED STDOUT_FILE)
  expect_lines("standard output" "${stdout}" "${EXPECT_STDOUT}")
endif()
if(DEFINED EXPECT_STDERR_HAS)
  string(FIND "${stderr}" "${EXPECT_STDERR_HAS}" found)
  if(found EQUAL -1)
    fail("standard error was\n[${stderr}]\nwithout\n[${EXPECT_STDERR_HAS}]")
  endif()
else()
  expect_lines("standard error" "${stderr}" "${EXPECT_STDERR}")
endif()

if(DEFINED SIGNAL_AT_FIRST_WRITE)
  # The signal must have come while the temporary file was open for writing.
  list(GET traceWrites 0 first)
  if(NOT first MATCHES "/\\.velmora-bmp-")
    fail("the signal came at [${first}], not at a write of the temporary file")
  endif()
endif()

if(DEFINED outputFolder)
  leftovers_in("${outputFolder}" leftovers)
  if(EXPECT_LEFT_BEHIND)
    list(LENGTH leftovers count)
    if(leftovers)
      file(REMOVE ${leftovers})
    endif()
    if(NOT count EQUAL 1)
      fail("left [${leftovers}] instead of its temporary file")
    endif()
  elseif(leftovers)
    fail("left behind: ${leftovers}")
  endif()
endif()
if(DEFINED OUTPUT_LINK_TO)
  if(NOT IS_SYMLINK "${OUTPUT}")
    fail("${OUTPUT} is no longer a link to ${OUTPUT_LINK_TO}")
  endif()
  file(READ_SYMLINK "${OUTPUT}" target)
  if(NOT target STREQUAL OUTPUT_LINK_TO)
    fail("${OUTPUT} links to ${target} instead of ${OUTPUT_LINK_TO}")
  endif()
endif()
if(DEFINED EXPECT_PPM_HEX)
  file(READ "${OUTPUT}" written HEX)
  if(NOT written STREQUAL EXPECT_PPM_HEX)
    fail("${OUTPUT} holds\n${written}\nexpected\n${EXPECT_PPM_HEX}")
  endif()
elseif(DEFINED outputBefore)
  regular_content("${OUTPUT}" outputAfter)
  if(NOT outputAfter STREQUAL outputBefore)
    fail("${OUTPUT} was written")
  endif()
endif()
# The output's FIELD (a format of stat, through links), described as WHAT, must be EXPECTED.
function(expect_stat field what expected)
  execute_process(COMMAND stat -L -c ${field} "${OUTPUT}" OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT value STREQUAL expected)
    fail("${OUTPUT} has ${what} ${value}, expected ${expected}")
  endif()
endfunction()
if(DEFINED EXPECT_MODE)
  expect_stat(%a "mode" "${EXPECT_MODE}")
endif()
if(DEFINED EXPECT_OWNER)
  expect_stat(%u "owner" "${EXPECT_OWNER}")
endif()
remove_private_folder()
