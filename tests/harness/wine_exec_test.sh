#!/usr/bin/env bash
# The harness's own cases, one per run:
#
#   wine_exec_test.sh --build-dir BUILD --program STUCK_PROGRAM CASE
#
#   exit_status     wine-exec passes a program's own exit code on, with no failure line, and
#                   no process of its own (its time-out's watchdog, its tee) is left when it
#                   returns
#   owner_gone      a SIGKILLed wine-exec leaves no watchdog behind
#   sigint_ignored  a run started with SIGINT ignored keeps it ignored in its children
#   hostile_values  a screen or build directory that would become a path outside the build
#                   tree, or one the tools cannot carry, is refused before anything runs
#   time_out        a program that never ends fails on wine-exec's --timeout, and is ended
#   stopped         a SIGTERM to wine-exec (a runner's, a user's) fails the program it ran
#   killed          a program killed by a signal fails
#   start_retried   a program that Wine could not start is started once more, and only once;
#                   a program's own failure is never run again
#   ctest_time_out  a hanging test fails on its ctest TIMEOUT, and nothing of it runs on
#   foreign_xvfb    a session ends its own Xvfb and its own processes only: another Xvfb,
#                   and a process that carries the session's mark but is older, run on
#   stale_entry     this script's own cleanup never signals a recorded PID that now belongs
#                   to another process
#   xvfb_error      "Xvfb did not start" comes with Xvfb's own last lines, and the session's
#                   command never runs
#   interrupted_by_sigint, interrupted_by_sigterm, interrupted_plain
#                   a run of a ctest in a session, stopped while Wine runs (SIGINT to its
#                   process group, SIGTERM to its PID), or a session of a plain program
#                   stopped by SIGINT, ends within seconds with nothing killed by SIGKILL,
#                   says so, exits with 128 + the signal's number and leaves nothing behind
#   group_killed    a session SIGKILLed with its whole process group is still ended
#   all_killed      what a session killed with its guard left is ended by the next session
#                   of its prefix
#   owner_killed    a session whose owner is SIGKILLed is still ended, by its guard
#   leftovers       tools/check-leftovers fails naming each planted leftover, and passes
#                   on a clean run
#   prefix_unready  a prefix whose making failed is not marked ready; one made by another
#                   Wine is made again
#   prefix_stamp    a copied prefix shares only program files, and is copied again when its
#                   template was made by another Wine
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
wine_exec=$root/tools/wine-exec
wine_session=$root/tools/wine-session
# shellcheck source=tools/lib/wine.sh
. "$root/tools/lib/wine.sh"
build=
program=
while [ $# -gt 1 ]; do
  case $1 in
    --build-dir) build=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    *) break ;;
  esac
done
case=${1:-}
if [ -z "$build" ] || [ -z "$program" ] || [ -z "$case" ]; then
  echo "usage: wine_exec_test.sh --build-dir BUILD --program STUCK_PROGRAM CASE" >&2
  exit 2
fi
build=$(cd "$build" && pwd) || exit 2
program=$(realpath "$program") || exit 2
# Inside the build tree: nothing of the case outside it.
work=$(mktemp -d "$build/harness-$case.XXXXXX") || exit 2
mkdir "$work/tmp" && export TMPDIR=$work/tmp
# Every process started for the case carries this mark, so that the case can tell whether
# any of them is left.
mark=VELMORA_HARNESS_MARK=$work
since=$(velmora_process_start $$)
# "PID START" of each process the case started apart from the marked ones.
own_processes=()
# Ends what the case started, each checked by its start time: a PID may belong to another
# process by now.
end_own() {
  local entry
  for entry in "${own_processes[@]}"; do
    # shellcheck disable=SC2086 # PID and start
    velmora_signal_if_same KILL $entry
  done
  own_processes=()
  velmora_end_marked "$mark" "$since" >/dev/null 2>&1
}
cleanup() {
  end_own
  rm -rf "$work"
}
trap cleanup EXIT
# Starts COMMAND... in the background (PID in last) and records it as the case's own.
start_own() {
  "$@" &
  last=$!
  own_processes+=("$last $(velmora_process_start "$last")")
}

# A session of a build tree of the case's own (fake), in a process group and session of its
# own, running the stuck program; owner is its PID once the program runs.
start_stuck_session() {
  fake=$work/build
  mkdir -p "$fake/tests"
  ln -s "$build/tests/wine_keeper.exe" "$fake/tests/wine_keeper.exe"
  start_own env "$mark" setsid "$wine_session" --build-dir "$fake" -- \
    "$wine_exec" --build-dir "$fake" "$program" >"$work/out" 2>"$work/err"
  owner=$last
  wait_until 60 grep -qs '^stuck_program: running' "$work/out" ||
    fail "the program did not start in the session"
}

fail() {
  echo "$case: FAILED: $*" >&2
  for file in "$work"/out "$work"/err; do
    [ -s "$file" ] && { echo "--- ${file##*/}:"; cat "$file"; } >&2
  done
  exit 1
}

# Waits until COMMAND succeeds, at most SECONDS (a guard, not a delay).
wait_until() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

marked_processes() {
  velmora_marked_processes "$mark" "$since" | cut -d' ' -f1
}
none_left() { [ -z "$(marked_processes)" ]; }
# Whether PID has ended (a child of this shell that was not waited for is a zombie).
ended() { ! velmora_alive "$1"; }
expect_none_left() {
  wait_until 20 none_left || fail "still running after the verdict: $(marked_processes)"
}

# Whether PID runs the script tools/wine-exec.
is_wine_exec() {
  [ "$(tr '\0' '\n' 2>/dev/null <"/proc/$1/cmdline" | sed -n 2p)" = "$root/tools/wine-exec" ]
}
# The Wine process that a wine-exec of the case started (Wine's start.exe, which runs the
# program and passes its exit code on): the child of wine-exec that is neither wine-exec's
# own nor the tee that passes the program's output on.
wine_process() {
  local pid parent
  for pid in $(marked_processes); do
    parent=$(ps -o ppid= -p "$pid" | tr -d ' ')
    if [ -n "$parent" ] && is_wine_exec "$parent" && ! is_wine_exec "$pid" &&
      [ "$(ps -o comm= -p "$pid")" != tee ]; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# Whether the case's own build tree (fake) and the system's temporary folders hold nothing
# of the case's run: tools/check-leftovers, its report in out and err.
fake_left_nothing() {
  "$root/tools/check-leftovers" --mark "$mark" --since "$since" --tmp /tmp --tmp "$TMPDIR" \
    "$fake" >"$work/out" 2>"$work/err"
}

# Starts the stuck program through wine-exec in the background (RUNNER), its output in
# out and err.
start_runner() {
  env "$mark" "$wine_exec" --build-dir "$build" "$@" "$program" >"$work/out" 2>"$work/err" &
  runner=$!
}
# The same, and waits until the program runs.
start_stuck() {
  start_runner "$@"
  wait_until 60 grep -q '^stuck_program: running' "$work/out" || fail "the program did not start"
}

# Waits for RUNNER; fails unless it exits with STATUS and its standard error says LINE.
expect_runner() {
  local status=$1 line=$2 got
  wait "$runner"
  got=$?
  [ "$got" -eq "$status" ] || fail "wine-exec exited with $got, expected $status"
  grep -qF -- "$line" "$work/err" || fail "wine-exec did not say: $line"
}

case $case in
  exit_status)
    for row in "0|" "7|" "0|--timeout 600" "7|--timeout 600"; do
      code=${row%%|*}
      # shellcheck disable=SC2086 # the row's options
      env "$mark" "$wine_exec" --build-dir "$build" ${row#*|} "$program" --exit "$code" \
        >"$work/out" 2>"$work/err"
      got=$?
      [ "$got" -eq "$code" ] || fail "exit code $got for a program that returned $code (${row#*|})"
      grep -q FAILED "$work/err" && fail "a failure line for a program that returned $code"
      # Wine's own processes (its console host) may still be ending; wine-exec's own
      # (its watchdog, its tee) must all be gone.
      for pid in $(marked_processes); do
        if is_wine_exec "$pid" || [ "$(ps -o comm= -p "$pid")" = tee ]; then
          fail "still running once wine-exec ${row#*|} returned: $pid ($(ps -o args= -p "$pid"))"
        fi
      done
    done
    ;;
  sigint_ignored)
    # A run started with SIGINT ignored (a script's background job) keeps it ignored in what
    # it runs; one started with it at its default gives its children the default too.
    for row in "ignored|INT" "default|"; do
      handling=$(
        [ "${row%%|*}" = default ] || trap '' INT
        bash -c '. "$1"; velmora_run_child env --list-signal-handling true' sh \
          "$root/tools/lib/process.sh" 2>&1 | grep -o '^INT' )
      [ "$handling" = "${row#*|}" ] ||
        fail "a run started with SIGINT ${row%%|*}: its child's SIGINT handling is '${handling:-default}'"
    done
    ;;
  owner_gone)
    start_stuck --timeout 600
    kill -KILL "$runner"
    wait "$runner"
    # The Wine program is the session's to end; wine-exec's own processes must go with it.
    wine_exec_left() {
      local pid
      for pid in $(marked_processes); do is_wine_exec "$pid" && return 0; done
      return 1
    }
    wait_until 10 eval '! wine_exec_left' || fail "a process of the killed wine-exec still runs"
    ;;
  hostile_values)
    # Each row: the tool, its options and what it must say; nothing may run or be made.
    victim=$work/victim
    mkdir -p "$victim" "$work/b/wine/session-1x1x1" && echo keep >"$victim/important.txt"
    nl=$'\n'
    for row in "session|--build-dir|$work/b|--screen|1x1x1/../../../victim|not a screen" \
               "exec|--build-dir|$work/b|--screen|1x1x1/../../../victim|not a screen" \
               "session|--build-dir|$work/b|--screen|1x1x1 |not a screen" \
               "session|--build-dir|$work/new${nl}line|a path with a line break" \
               "exec|--build-dir|$work/new${nl}line|a path with a line break" \
               "session|--build-dir|$work/new\"quote|a path with a double quote" \
               "exec|--build-dir|$work/b|--timeout|3;touch $work/ran|not a number of seconds"; do
      IFS='|' read -r -d '' -a words <<<"$row" || true
      words[-1]=${words[-1]%$'\n'}
      tool=${words[0]}
      said=${words[-1]}
      options=("${words[@]:1:${#words[@]}-2}")
      case $tool in
        session) command=("$wine_session" "${options[@]}" -- touch "$work/ran") ;;
        exec) command=("$wine_exec" "${options[@]}" "$program") ;;
      esac
      # The time-out only guards against a tool that hangs on what it took.
      timeout -k 5 30 env "$mark" "${command[@]}" >"$work/out" 2>"$work/err"
      got=$?
      [ "$got" -eq 2 ] || fail "$tool ${options[*]}: exited with $got, not 2"
      grep -qF -- "$said" "$work/err" || fail "$tool ${options[*]}: did not say: $said"
      [ ! -e "$work/ran" ] || fail "$tool ${options[*]}: the command ran"
      if [ "$(cat "$victim/important.txt" 2>/dev/null)" != keep ] || [ -e "$work/victim.lock" ]; then
        fail "$tool ${options[*]}: a file outside the build tree was touched"
      fi
      if [ -e "$work/new${nl}line" ] || [ -e "$work/new\"quote" ]; then
        fail "$tool ${options[*]}: a refused build directory was made"
      fi
    done
    ;;
  time_out)
    # The time counts from wine-exec's start, Wine's own start-up included: on a loaded
    # machine the program may be ended before it prints a word.
    start_runner --timeout 3
    expect_runner 124 "wine-exec: FAILED: ${program##*/} did not end within 3 s and was ended"
    expect_none_left
    ;;
  stopped)
    start_stuck
    kill -TERM "$runner"
    expect_runner 143 "wine-exec: FAILED: ${program##*/} was ended by the SIGTERM that wine-exec received"
    expect_none_left
    ;;
  killed)
    start_stuck
    wine_pid=$(wine_process) || fail "no Wine process under wine-exec"
    kill -KILL "$wine_pid"
    expect_runner 137 "wine-exec: FAILED: ${program##*/} was killed by SIGKILL"
    ;;
  start_retried)
    # A wine that cannot start the case's program the first time it is asked to (or ever,
    # with ALWAYS), as Wine now and then cannot: its start.exe says so on standard output,
    # or the new process on standard error; every other call is the real one.
    mkdir -p "$work/bin"
    # Its paths come through the environment: written into the script, a folder's $ or '
    # would be read by its shell.
    cat >"$work/bin/wine" <<'EOF'
#!/bin/sh
if [ "$1" = "$FAKE_WINE_PROGRAM" ] && { [ -n "${ALWAYS:-}" ] || [ ! -e "$FAKE_WINE_REFUSED" ]; }; then
  : >"$FAKE_WINE_REFUSED"
  if [ "$FAKE_WINE_FAILURE" = process ]; then
    echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2
  else
    echo "Application could not be started, or no application associated with the specified file."
    echo "ShellExecuteEx failed: File not found." >&2
  fi
  exit 1
fi
exec "$FAKE_WINE_REAL" "$@"
EOF
    chmod +x "$work/bin/wine"
    FAKE_WINE_PROGRAM=$program FAKE_WINE_REAL=$(command -v wine)
    export FAKE_WINE_PROGRAM FAKE_WINE_REAL FAKE_WINE_REFUSED FAKE_WINE_FAILURE
    retried="wine-exec: Wine could not start ${program##*/} (above); starting it once more"
    for FAKE_WINE_FAILURE in start process; do
      FAKE_WINE_REFUSED=$work/refused-$FAKE_WINE_FAILURE
      # Refused the first time: the program's own 7 from its second start; refused always:
      # 1, after that second start.
      for row in "|7|after a refused start" "1|1|when Wine never starts the program"; do
        IFS='|' read -r always expected when <<<"$row"
        env "$mark" ALWAYS="$always" PATH="$work/bin:$PATH" "$wine_exec" --build-dir "$build" \
          "$program" --exit 7 >"$work/out" 2>"$work/err"
        got=$?
        [ "$got" -eq "$expected" ] ||
          fail "$FAKE_WINE_FAILURE: exit code $got $when, expected $expected"
        [ "$(grep -cF -- "$retried" "$work/err")" -eq 1 ] ||
          fail "$FAKE_WINE_FAILURE: wine-exec did not say exactly once $when: $retried"
      done
    done
    env "$mark" "$wine_exec" --build-dir "$build" "$program" --exit 7 >"$work/out" 2>"$work/err"
    grep -qF -- "starting it once more" "$work/err" && fail "a program's own failure was run again"
    ;;
  ctest_time_out)
    mkdir -p "$work/ctest"
    cat >"$work/ctest/CTestTestfile.cmake" <<EOF
add_test(hang "$wine_exec" "--build-dir" "$build" "$program")
set_tests_properties(hang PROPERTIES TIMEOUT 3 ENVIRONMENT "$mark")
EOF
    # The outer time-out only guards against a ctest that waits for ever.
    timeout 120 ctest --test-dir "$work/ctest" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" -ne 124 ] || fail "ctest did not return after the test's time-out"
    [ "$got" -ne 0 ] || fail "ctest passed a test that hangs"
    grep -q '\*\*\*Timeout' "$work/out" || fail "ctest did not report a time-out"
    expect_none_left
    ;;
  foreign_xvfb)
    fake=$work/build
    velmora_start_xvfb 64x64x24 "$work/xvfb.log" || fail "no Xvfb for the case"
    own_processes+=("$VELMORA_XVFB_PID $VELMORA_XVFB_START")
    xvfb=$VELMORA_XVFB_PID
    # Carries the session's mark, but is older than the session.
    start_own env VELMORA_WINE_SESSION="$(velmora_session_dir "$fake" "$VELMORA_SCREEN")" \
      sleep 600
    older=$last
    wait_until 10 grep -qzx "VELMORA_WINE_SESSION=.*" "/proc/$older/environ" ||
      fail "the older process did not start"
    # The command leaves a process of its own behind: the session must end it.
    # shellcheck disable=SC2016 # expanded by the command's shell
    env "$mark" "$wine_session" --build-dir "$fake" -- bash -c \
      'echo "$DISPLAY" >"$1/display"; sleep 600 >/dev/null 2>&1 & echo $! >"$1/child"' \
      sh "$work" >"$work/out" 2>"$work/err" || fail "the session failed"
    display=$(cat "$work/display")
    [ "$display" != "$DISPLAY" ] || fail "the session ran on the case's own X server"
    ended "$xvfb" && fail "the session ended an Xvfb that it did not start"
    ended "$older" && fail "the session ended an older process that carries its mark"
    ended "$(cat "$work/child")" || fail "the session left its command's child running"
    # Its X server, wineserver and Wine processes carry its mark; the older process apart,
    # none may be left.
    left=$(velmora_marked_processes "VELMORA_WINE_SESSION=$(velmora_session_dir "$fake" \
      "$VELMORA_SCREEN")" "$since" | grep -v "^$older ")
    [ -z "$left" ] || fail "the session left processes of its own running: $left"
    # The X server is signalled only when PID, start and display all name it.
    start=$VELMORA_XVFB_START
    for named in "$older $(velmora_process_start "$older") $DISPLAY" \
                 "$xvfb $((start + 1)) $DISPLAY" "$xvfb $start :$((${DISPLAY#:} + 1))"; do
      # shellcheck disable=SC2086 # PID, start and display
      velmora_stop_xvfb $named
      if ended "$older" || ended "$xvfb"; then
        fail "velmora_stop_xvfb signalled a process it was not named by (named: $named)"
      fi
    done
    velmora_stop_xvfb "$xvfb" "$start" "$DISPLAY"
    wait_until 10 ended "$xvfb" || fail "velmora_stop_xvfb left the X server it named running"
    ;;
  stale_entry)
    # A PID recorded for a process that has ended, and used again by another one: here one
    # that the case starts, so that it can tell whether it was signalled.
    sleep 600 >/dev/null 2>&1 &
    other=$!
    start=$(velmora_process_start "$other")
    own_processes+=("$other $((start + 1))")
    end_own
    # The case's own SIGTERM now: a SIGKILL of the cleanup would have come first.
    kill -TERM "$other"
    wait "$other"
    got=$?
    [ "$got" -eq 143 ] || fail "the cleanup signalled PID $other, which it had not started (status $got)"
    ;;
  xvfb_error)
    # An Xvfb that cannot start, as on a full disk.
    mkdir -p "$work/bin"
    printf '#!/bin/sh\necho "(EE) Fatal server error: No space left on device" >&2\nexit 1\n' \
      >"$work/bin/Xvfb"
    chmod +x "$work/bin/Xvfb"
    PATH=$work/bin:$PATH velmora_start_xvfb 64x64x24 "$work/xvfb.log" 2>"$work/err" &&
      fail "velmora_start_xvfb succeeded"
    for line in "Xvfb did not start" "No space left on device"; do
      grep -qF "$line" "$work/err" || fail "velmora_start_xvfb did not say: $line"
    done
    env "$mark" PATH="$work/bin:$PATH" "$wine_session" --build-dir "$work/build" -- \
      touch "$work/ran" >"$work/out" 2>"$work/err" && fail "the session started without an X server"
    [ -e "$work/ran" ] && fail "the command ran without an X server"
    for line in "Xvfb did not start" "No space left on device"; do
      grep -qF "$line" "$work/err" || fail "wine-session did not say: $line"
    done
    expect_none_left
    ;;
  prefix_unready)
    # Wine's tools as stand-ins: FAULT picks the step that fails.
    mkdir -p "$work/bin"
    cat >"$work/bin/wineboot" <<'EOF'
#!/bin/sh
[ "$FAULT" = wineboot ] && { echo "could not load kernel32.dll, status c0000135"; exit 1; }
mkdir -p "$WINEPREFIX/drive_c/windows/system32" && touch "$WINEPREFIX/made"
EOF
    cat >"$work/bin/wine" <<'EOF'
#!/bin/sh
case $1 in
  --version) echo wine-stand-in ;;
  regedit)
    [ "$FAULT" = regedit ] && exit 1
    [ "$FAULT" = values ] || printf '"ShowCrashDialog"=dword:00000000\n"Managed"="N"\n' >"$WINEPREFIX/user.reg" ;;
esac
EOF
    cat >"$work/bin/winepath" <<'EOF'
#!/bin/sh
echo "Z:$2"
EOF
    cat >"$work/bin/wineserver" <<'EOF'
#!/bin/sh
[ "$1" = -k ] && touch "$WINEPREFIX/wineserver"
exit 0
EOF
    chmod +x "$work/bin"/*
    export PATH=$work/bin:$PATH VELMORA_PREFIX_TEMPLATE=$work/template
    for row in "wineboot|wineboot -i exited with 1" "regedit|regedit exited with 1" \
               "values|the registry values are missing"; do
      export FAULT=${row%%|*}
      velmora_prepare_prefix "$work/copy" 2>"$work/err" && fail "made a prefix although $FAULT failed"
      grep -qF "${row#*|}" "$work/err" || fail "no reason given when $FAULT failed: ${row#*|}"
      [ -e "$work/template/.velmora-ready" ] && fail "the template was marked ready although $FAULT failed"
      [ -e "$work/copy" ] && fail "a copy was made of a template whose $FAULT failed"
    done
    export FAULT=
    velmora_prepare_prefix "$work/copy" 2>"$work/err" || fail "no prefix made with every step passing"
    [ "$(cat "$work/template/.velmora-ready")" = "$(velmora_wine_stamp)" ] ||
      fail "the template does not record what made it"
    # A template made by another Wine is made again, and so is its copy.
    echo "wine-0.9" >"$work/template/.velmora-ready"
    rm "$work/template/made"
    velmora_prepare_prefix "$work/copy" 2>"$work/err" || fail "the template was not made again"
    [ -e "$work/template/made" ] || fail "a template made by another Wine was kept"
    ;;
  prefix_stamp)
    copy=$work/prefix
    template=$VELMORA_PREFIX_TEMPLATE
    velmora_prepare_prefix "$copy" 2>"$work/err" || fail "no copy made"
    same_file() { [ "$(stat -c %d:%i "$template/$1")" = "$(stat -c %d:%i "$copy/$1")" ]; }
    for shared in drive_c/windows/system32/kernel32.dll drive_c/windows/syswow64/user32.dll \
                  drive_c/windows/notepad.exe; do
      same_file "$shared" || fail "$shared is not shared with the template"
    done
    # What Wine writes in place must never reach the template.
    for own in system.reg user.reg userdef.reg drive_c/windows/win.ini .velmora-ready; do
      [ -f "$copy/$own" ] || fail "the copy has no $own"
      same_file "$own" && fail "$own is shared with the template"
    done
    for own in $(cd "$copy" && find drive_c/users -type f); do
      same_file "$own" && fail "$own is shared with the template"
    done
    [ -f "$copy/wineserver" ] || fail "the copy has no server folder of its own named"
    touch "$copy/marker"
    velmora_prepare_prefix "$copy" 2>"$work/err" || fail "a ready copy was refused"
    [ -e "$copy/marker" ] || fail "a ready copy was made again"
    echo "wine-0.9" >"$copy/.velmora-ready"
    velmora_prepare_prefix "$copy" 2>"$work/err" || fail "the copy was not made again"
    [ -e "$copy/marker" ] && fail "a copy of another Wine's template was kept"
    cmp -s "$copy/.velmora-ready" "$template/.velmora-ready" || fail "the new copy is not marked ready"
    ;;
  interrupted_by_sigint | interrupted_by_sigterm | interrupted_plain)
    # A run as tools/test makes one: a ctest inside a session of its own, whose one test
    # runs the stuck program in it. SIGINT goes to the run's process group, as a terminal
    # sends it; SIGTERM to the session's PID alone, as a CI time-out does. The plain row is a
    # session of a program that sets no handling of its own, stopped by SIGINT.
    case $case in
      interrupted_plain) signal=INT ;;
      *) signal=${case#interrupted_by_sig}; signal=${signal^^} ;;
    esac
    fake=$work/build
    mkdir -p "$fake/tests" "$work/ctest"
    ln -s "$build/tests/wine_keeper.exe" "$fake/tests/wine_keeper.exe"
    # The paths are the test's arguments: written into the script, a folder's $ or ' would be
    # read by its shell.
    # shellcheck disable=SC2016 # expanded by that shell
    printf '#!/bin/sh\nexec "$1" --build-dir "$2" "$3" >"$4"\n' >"$work/hang.sh"
    cat >"$work/ctest/CTestTestfile.cmake" <<EOF
add_test(hang sh "$work/hang.sh" "$wine_exec" "$fake" "$program" "$work/out")
set_tests_properties(hang PROPERTIES TIMEOUT 300)
EOF
    # As from a terminal: its own process group, and SIGINT not ignored as in a background
    # job of this shell.
    if [ "$case" = interrupted_plain ]; then
      # shellcheck disable=SC2016 # expanded by that shell
      command=(sh -c 'echo "stuck_program: running" >"$1"; exec sleep 600' sh "$work/out")
    else
      command=(ctest --test-dir "$work/ctest")
    fi
    start_own env --default-signal=INT,QUIT "$mark" setsid "$wine_session" --build-dir "$fake" \
      -- "${command[@]}" >"$work/ctest.out" 2>"$work/err"
    run=$last
    runs() { grep -qs '^stuck_program: running' "$work/out"; }
    wait_until 60 runs || fail "the program did not start in the run"
    case $signal in
      INT) kill -INT -- "-$run" ;;
      TERM) kill -TERM "$run" ;;
    esac
    # Only a guard: what shows a run that does not end when told is the SIGKILL that its
    # launcher then needs (after VELMORA_STOP_GRACE), checked below.
    wait_until 60 ended "$run" || fail "the run did not end within 60 s of SIG$signal"
    wait "$run"
    got=$?
    [ "$got" -eq $((128 + $(kill -l "$signal"))) ] ||
      fail "the run exited with $got after SIG$signal"
    grep -qF "wine-session: stopped by SIG$signal; the session was ended" "$work/err" ||
      fail "the run did not say that SIG$signal stopped it"
    # Everything of it ended when told: its command, and Wine's processes by wineserver -k.
    grep -E 'SIGKILL|did not end' "$work/err" && fail "the run did not end as told"
    [ -e "$(velmora_session_dir "$fake" "$VELMORA_SCREEN")" ] && fail "the session's folder was left"
    fake_left_nothing || fail "the run left something behind"
    ;;
  all_killed)
    # A session killed with its guard, everything at once: the next session of its prefix
    # ends what it left (its wineserver and Wine processes), and leaves nothing itself.
    start_stuck_session
    # The guard is found by its build tree as a fixed text: the path may hold ( ) $ and the
    # like, which a pattern would read.
    for pid in $(pgrep -f -- "--guard"); do
      tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "--build-dir $fake " &&
        kill -KILL "$pid"
    done
    kill -KILL -- "-$owner"
    wait "$owner"
    env "$mark" "$wine_session" --build-dir "$fake" -- true >"$work/out" 2>"$work/err" ||
      fail "the next session failed"
    said=$(cat "$work/err")
    fake_left_nothing || fail "the killed session's processes were left: $(cat "$work/err")"
    grep -qF "ending what a killed session" <<<"$said" || fail "the next session did not say what it ended"
    ;;
  owner_killed | group_killed)
    # A session whose owner is killed outright, as ctest's TIMEOUT kills a test, or with its
    # whole process group, as a CI runner does: its guard still ends what it started.
    start_stuck_session
    # The session's X display: a killed X server leaves its socket, which must not stay.
    read -r _ _ display <"$(velmora_session_dir "$fake" "$VELMORA_SCREEN")/xvfb" ||
      fail "the session recorded no X server"
    socket=/tmp/.X11-unix/X${display#:}
    case $case in
      owner_killed) kill -KILL "$owner" ;;
      group_killed) kill -KILL -- "-$owner" ;;
    esac
    wait "$owner"
    # Another run's X server may have taken the display since: then it listens there.
    dead_socket() { [ -S "$socket" ] && ! grep -q " $socket\$" /proc/net/unix; }
    clean() { fake_left_nothing && ! dead_socket; }
    wait_until 20 clean || fail "the killed session's processes or X socket ($socket) were left"
    [ -e "$(velmora_session_dir "$fake" "$VELMORA_SCREEN")" ] &&
      fail "the killed session's folder was left"
    ;;
  leftovers)
    # Each kind of leftover, planted in turn, fails the check naming it; none passes it.
    fake=$work/build
    prefix=$fake/wine/prefix-1x1x1
    mkdir -p "$prefix" "$work/system-tmp"
    touch "$prefix/system.reg"
    check() {
      "$root/tools/check-leftovers" --mark "$mark" --since "$since" --tmp "$work/system-tmp" \
        "$fake" >"$work/out" 2>"$work/err"
    }
    check || fail "the check failed on a clean run"
    grep -qF "nothing of the run is left" "$work/out" || fail "the check did not say it passed"
    # Another run of the same clone (the same mark's name, another value) is not this run's.
    start_own env "${mark%%=*}=another run" WINEPREFIX="$prefix" sleep 600 >/dev/null 2>&1 </dev/null
    other=$last
    planted() { grep -qs sleep "/proc/$other/cmdline"; }
    wait_until 10 planted || fail "the other run's process did not start"
    check || fail "the check named another run's process: $(cat "$work/err")"
    end_own
    server=server-$(stat -c %D "$prefix")-$(printf '%x' "$(stat -c %i "$prefix")")
    folder=$work/system-tmp/wine-AbC123
    for plant in "env|its WINEPREFIX is in $fake/wine" \
                 "command|its command line names $fake/wine" \
                 "mark|carries $mark" \
                 "folder|Wine server folder $folder (of $prefix)"; do
      kind=${plant%%|*}
      reason=${plant#*|}
      # One process each, holding none of the case's output.
      case $kind in
        env) start_own env WINEPREFIX="$prefix" sleep 600 ;;
        command) start_own tail -f "$prefix/system.reg" ;;
        mark) start_own env "$mark" sleep 600 ;;
        folder) mkdir -p "$folder/$server" ;;
      esac >/dev/null 2>&1 </dev/null
      named=$reason
      if [ "$kind" != folder ]; then
        named="process $last "
        # Planted once the process runs with its environment and command line.
        planted() { grep -qE 'sleep|tail' "/proc/$last/cmdline"; }
        wait_until 10 planted || fail "the $kind plant did not start"
      fi
      check && fail "the check passed with a planted $kind leftover"
      grep -F -- "$named" "$work/err" | grep -qF -- "$reason" ||
        fail "the check did not name the planted $kind leftover ($named: $reason)"
      end_own
      rm -rf "$folder"
      wait_until 10 check || fail "the check still fails once the $kind leftover is gone"
    done
    ;;
  *)
    echo "wine_exec_test.sh: no case $case" >&2
    exit 2
    ;;
esac
echo "$case: passed"
