# shellcheck shell=bash
# Sourced: the processes a tool starts, told when to stop, and ended only when they are
# known to be its own (PID, start time and a mark in their environment, never a name).

# When process PID started, in clock ticks after boot: a PID used again after the process
# ended has another.
velmora_process_start() {
  local start
  velmora_read_start start "$1" || return 1
  echo "$start"
}

# Sets the variable NAME to velmora_process_start PID, without a command substitution: a
# signal that this shell traps, arriving while it reads one, can make bash 5.2 misparse the
# trap and hang, so the paths that run while a child of velmora_run_child is being told or
# waited for use this. Read by the shell itself: a helper program started here would carry
# the caller's marks, and a concurrent velmora_marked_processes would take it for one of
# theirs.
velmora_read_start() {
  local stat fields
  { read -r stat <"/proc/$2/stat"; } 2>/dev/null || return 1
  # The fields after the command name, which is in parentheses and may hold spaces.
  read -r -a fields <<<"${stat##*) }"
  printf -v "$1" '%s' "${fields[19]}"
}

# Whether PID still runs (a process that ended but was not waited for is a zombie).
velmora_alive() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Waits for PID, a child of this shell that started at START and has ended, if it is still
# there to reap. Bash 5.2 can lose the status of a child that ends while a trapped signal
# cuts a wait short (as one signal to the whole process group makes it, which reaches the
# child too), and a wait for it then blocks for ever.
velmora_reap() {
  velmora_same "$1" "$2" && wait "$1" 2>/dev/null
  return 0
}

# Whether PID is still (or, as a zombie, not yet reaped) the process that started at START.
velmora_same() {
  local now=
  velmora_read_start now "$1" && [ "$now" = "$2" ]
}

# Waits until PID, which started at START, has ended (a zombie has), at most SECONDS, and
# fails if it still runs then. The process is looked at, not waited for: it need not be this
# shell's child, and bash 5.2 can lose a child's status (see velmora_reap).
velmora_wait_ended() {
  local end=$((SECONDS + $3))
  while velmora_alive "$1" && velmora_same "$1" "$2"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# Sends SIGNAL to PID if it is still the process that started at START.
velmora_signal_if_same() {
  [ -n "${3:-}" ] && velmora_same "$2" "$3" && kill "-$1" "$2" 2>/dev/null
  return 0
}

# "PID START" of every process whose environment holds ENTRY (NAME=VALUE) exactly and that
# started after SINCE (in ticks, as velmora_process_start gives): what a tool that
# exported ENTRY at SINCE started, and their children. This shell is left out, and so is
# the search itself: grep runs without ENTRY's name in its environment.
velmora_marked_processes() {
  local entry=$1 since=$2 file pid start
  while IFS= read -r file; do
    pid=${file#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    velmora_alive "$pid" || continue
    start=$(velmora_process_start "$pid") || continue
    [ "$start" -gt "$since" ] && echo "$pid $start"
  done < <(env -u "${entry%%=*}" grep -lzxF -- "$entry" /proc/[0-9]*/environ 2>/dev/null)
}

# "PID START" of every process that velmora_marked_processes ENTRY SINCE names, but the
# PIDs after SINCE.
velmora_marked_but() {
  local entry=$1 since=$2 pid start
  shift 2
  local keep=" $* "
  while read -r pid start; do
    [ -n "$pid" ] || continue
    case $keep in *" $pid "*) continue ;; esac
    echo "$pid $start"
  done < <(velmora_marked_processes "$entry" "$since")
}

# Ends every process that velmora_marked_but ENTRY SINCE PIDS... names: SIGTERM, then
# SIGKILL to those still running after a few seconds. Each look signals what it finds, so a
# process started meanwhile (a child of one that was ending) gets the signal too. Returns 2,
# naming them on standard error, when any ended only by SIGKILL, and 1 when any is left.
velmora_end_marked() {
  local signal pid start left end killed='' status=0
  for signal in TERM KILL; do
    end=$((SECONDS + 5))
    while :; do
      left=
      while read -r pid start; do
        velmora_signal_if_same "$signal" "$pid" "$start"
        left="$left$pid "
      done < <(velmora_marked_but "$@")
      [ -n "$left" ] || { [ "$signal" = TERM ] || echo "ended only by SIGKILL: $killed" >&2; return "$status"; }
      [ $SECONDS -lt $end ] || break
      sleep 0.1
    done
    killed=$left
    status=2
  done
  echo "still running after SIGKILL: $left" >&2
  return 1
}

# The running child of velmora_run_child, and the name of the first stopping signal
# (INT, TERM or HUP) that this shell received.
VELMORA_CHILD=
VELMORA_CHILD_START=
VELMORA_STOPPED=
# How long a told child may take to end before it is killed.
VELMORA_STOP_GRACE=${VELMORA_STOP_GRACE:-10}

# With VELMORA_STOP_MARK (NAME=VALUE) and VELMORA_STOP_SINCE set, the signal also goes to
# every process carrying that mark, as a terminal sends it to its whole process group: a
# child that waits for its own children before it ends (cmake --build does) ends at once.
VELMORA_STOP_MARK=
VELMORA_STOP_SINCE=

# The signal that the child is told with; by default the one received.
VELMORA_STOP_SIGNAL=

velmora_on_stop() {
  local pid start
  [ -n "$VELMORA_STOPPED" ] || VELMORA_STOPPED=$1
  [ -z "$VELMORA_CHILD" ] ||
    velmora_signal_if_same "${VELMORA_STOP_SIGNAL:-$1}" "$VELMORA_CHILD" "$VELMORA_CHILD_START"
  [ -n "$VELMORA_STOP_MARK" ] || return 0
  while read -r pid start; do
    velmora_signal_if_same "$1" "$pid" "$start"
  done < <(velmora_marked_processes "$VELMORA_STOP_MARK" "$VELMORA_STOP_SINCE")
}

# Catches SIGINT, SIGTERM and SIGHUP: the running child is told (the same signal), and the
# caller sees VELMORA_STOPPED once it returns.
velmora_trap_stops() {
  local signal
  for signal in INT TERM HUP; do
    # shellcheck disable=SC2064 # the signal's name, now
    trap "velmora_on_stop $signal" "$signal"
  done
}

# 128 + the number of the signal in VELMORA_STOPPED.
velmora_stop_status() {
  echo $((128 + $(kill -l "$VELMORA_STOPPED")))
}

# Whether this shell was started with SIGINT ignored (a background job of a script): then
# everything it runs keeps it ignored, and a Ctrl-C meant for the script's foreground ends
# nothing of it.
VELMORA_INT_IGNORED=
[ "$(trap -p INT)" != "trap -- '' SIGINT" ] || VELMORA_INT_IGNORED=1

# Where the child of velmora_run_child writes its standard error, when set (a file or FIFO);
# this shell's own lines go to its standard error as ever.
VELMORA_CHILD_ERRORS=

# Runs COMMAND... as a child and returns its status. A background child of a shell without
# job control would ignore SIGINT: it gets the default action back, so that Ctrl-C reaches
# it, unless this shell itself was started with SIGINT ignored. A child told to stop gets
# VELMORA_STOP_GRACE seconds, then SIGKILL, which fails it (a line on standard error says
# so). Nothing runs once the shell was told to stop.
velmora_run_child() {
  local status reset=--default-signal=INT,QUIT
  [ -z "$VELMORA_STOPPED" ] || return "$(velmora_stop_status)"
  [ -z "$VELMORA_INT_IGNORED" ] || reset=--ignore-signal=INT
  if [ -n "$VELMORA_CHILD_ERRORS" ]; then
    env "$reset" "$@" <&0 2>"$VELMORA_CHILD_ERRORS" &
  else
    env "$reset" "$@" <&0 &
  fi
  VELMORA_CHILD=$!
  VELMORA_CHILD_START=
  velmora_read_start VELMORA_CHILD_START "$VELMORA_CHILD"
  while :; do
    wait "$VELMORA_CHILD"
    status=$?
    # Returned for a caught signal while the child runs on, or ended and waited for.
    [ -n "$VELMORA_CHILD_START" ] || break
    velmora_same "$VELMORA_CHILD" "$VELMORA_CHILD_START" || break
    [ -n "$VELMORA_STOPPED" ] || continue
    # Told to stop: from here the child is watched, not waited for, until it has ended, and
    # then reaped only if it is still there (see velmora_reap).
    if ! velmora_wait_ended "$VELMORA_CHILD" "$VELMORA_CHILD_START" "$VELMORA_STOP_GRACE"; then
      echo "${*:1:3}... did not end within $VELMORA_STOP_GRACE s of SIG$VELMORA_STOPPED: sending SIGKILL" >&2
      velmora_signal_if_same KILL "$VELMORA_CHILD" "$VELMORA_CHILD_START"
      # A killed process ends: it is looked at until it has, however long that takes.
      until velmora_wait_ended "$VELMORA_CHILD" "$VELMORA_CHILD_START" 60; do :; done
    fi
    if velmora_same "$VELMORA_CHILD" "$VELMORA_CHILD_START"; then
      wait "$VELMORA_CHILD"
      status=$?
    else
      # Reaped already, its status perhaps lost: it ended on being told to stop.
      status=$(velmora_stop_status)
    fi
    break
  done
  VELMORA_CHILD=
  return "$status"
}

# Fails, saying why, if PATH (a checkout or a build tree) holds a character that the tools
# cannot carry: a line break or another control character (lost in the tools' line-wise
# lists), a double quote (CMake's and Wine's command lines) or a backslash (a separator to
# Wine). Spaces, $, ', ( and letters of any language are carried.
velmora_check_path() {
  case $1 in
    *[[:cntrl:]]*) echo "${0##*/}: a path with a line break or another control character cannot be used: $1" >&2 ;;
    *'"'*) echo "${0##*/}: a path with a double quote (\") cannot be used: $1" >&2 ;;
    *\\*) echo "${0##*/}: a path with a backslash cannot be used: $1" >&2 ;;
    *) return 0 ;;
  esac
  return 1
}
