# shellcheck shell=bash
# Sourced: the project's own Wine prefixes and private X servers. Never touches ~/.wine.

VELMORA_WINE_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tools/lib/process.sh
. "$VELMORA_WINE_LIB/process.sh"
VELMORA_WINE_ENV_FILE=$VELMORA_WINE_LIB/wine.env
# The checkout's one made prefix; every prefix the tools and tests use is a copy of it that
# shares its program files (see velmora_copy_prefix). The tests point it elsewhere.
VELMORA_PREFIX_TEMPLATE=${VELMORA_PREFIX_TEMPLATE:-$(dirname "$(dirname "$VELMORA_WINE_LIB")")/build/wine/template}

# What every prefix gets: the crash dialog off and unmanaged X windows. Without a window
# manager, DestroyWindow and closing a message box take 2 s each otherwise.
VELMORA_PREFIX_REG='REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"'
# What the prefix of a session on the user's own display gets too: there a window manager
# frames the program's window.
# shellcheck disable=SC2034 # for tools/wine-session
VELMORA_DISPLAY_PREFIX_REG='REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\AppDefaults\velmora.exe\X11 Driver]
"Managed"="Y"'

# Environment for every Wine call on PREFIX, from wine.env. Its LC_ALL is kept in
# VELMORA_WINE_LOCALE and given to Wine alone (velmora_wine), since the shell would warn
# about a locale that is not installed.
velmora_wine_env() {
  export WINEPREFIX=$1
  local key value
  while IFS='=' read -r key value; do
    case $key in
      '' | '#'*) ;;
      LC_ALL) VELMORA_WINE_LOCALE=$value ;;
      *) export "${key?}=$value" ;;
    esac
  done <"$VELMORA_WINE_ENV_FILE"
}

# Sets VELMORA_WINE to the command that starts Wine: the one place where Wine is given its
# locale.
velmora_wine_command() {
  VELMORA_WINE=(env "LC_ALL=$VELMORA_WINE_LOCALE" wine)
}
velmora_wine() {
  velmora_wine_command
  "${VELMORA_WINE[@]}" "$@"
}

# What a prefix was made by: the Wine version, its installed packages (adding wine32 of the
# same version changes what a prefix must hold) and the recipe. A prefix made by another is
# made again.
velmora_wine_stamp() {
  wine --version 2>&1
  dpkg-query -W -f '${db:Status-Status} ${Package}:${Architecture} ${Version}\n' \
    'wine*' 'libwine*' 2>/dev/null | grep '^installed' | sort
  printf '%s\n' "$VELMORA_PREFIX_REG" | cksum
}

# Runs in a new, empty prefix (WINEPREFIX set): wineboot, then the registry values, each
# checked. Its output goes to the caller's log.
velmora_fill_prefix() {
  local prefix=$WINEPREFIX status
  wineboot -i </dev/null
  status=$?
  [ $status -eq 0 ] || { echo "wineboot -i exited with $status"; return 1; }
  velmora_write_registry "$VELMORA_PREFIX_REG" || return 1
  if ! grep -q '^"ShowCrashDialog"=dword:00000000' "$prefix/user.reg" ||
    ! grep -q '^"Managed"="N"' "$prefix/user.reg"; then
    echo "the registry values are missing from $prefix/user.reg"
    return 1
  fi
  # Debian's Wine names the server's temporary folder in this file: each copy makes its own.
  rm -f "$prefix/wineserver"
}

# Makes the template once per STAMP (about 10 s), marked ready only after a checked success.
velmora_make_template() {
  local template=$VELMORA_PREFIX_TEMPLATE stamp=$1
  mkdir -p "$(dirname "$template")"
  (
    flock 9
    [ "$(cat "$template/.velmora-ready" 2>/dev/null)" = "$stamp" ] && exit 0
    rm -rf "$template"
    echo "making the Wine prefix $template (once for each Wine; about 15 s)" >&2
    velmora_wine_env "$template"
    # Made without a display: nothing of it shows on the user's screen.
    unset DISPLAY
    log=$template.log
    if ! velmora_fill_prefix >"$log" 2>&1; then
      echo "making the Wine prefix $template failed; the end of $log:" >&2
      tail -n 8 "$log" | sed 's/^/  /' >&2
      exit 1
    fi
    printf '%s\n' "$stamp" >"$template/.velmora-ready"
  ) 9>"$template.lock"
}

# Copies prefix FROM to TO. Program files (the DLLs, programs and tables below
# drive_c/windows and the program folders) are hard links to FROM's: Wine only reads them.
# The files it writes in place, the registry and everything under drive_c/users among them,
# are copies of their own. A plain copy where links cannot be made (another file system).
velmora_copy_prefix() {
  local from=$1 to=$2
  if ! cp -al "$from" "$to" 2>/dev/null; then
    rm -rf "$to"
    cp -a "$from" "$to" || return 1
    return 0
  fi
  find "$to" -type f \( -path "$to/drive_c/users/*" -o -path "$to/drive_c/ProgramData/*" -o ! \( \
    -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' -o -iname '*.drv' -o -iname '*.ocx' -o \
    -iname '*.cpl' -o -iname '*.acm' -o -iname '*.tlb' -o -iname '*.nls' -o -iname '*.ax' -o \
    -iname '*.ds' -o -iname '*.vxd' -o -iname '*.com' -o -iname '*.ttf' -o -iname '*.fon' \
    \) \) -exec sh -c 'for file; do cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file" || exit 1; done' \
    sh {} +
}

# Writes the registry file REG's text into the prefix of WINEPREFIX, made without a display;
# its output goes to the caller's log.
velmora_write_registry() {
  local reg=$WINEPREFIX/velmora.reg status
  printf '%s\n' "$1" >"$reg"
  (unset DISPLAY; velmora_wine regedit /S "$(winepath -w "$reg")" </dev/null)
  status=$?
  rm -f "$reg"
  [ $status -eq 0 ] || { echo "regedit exited with $status"; return 1; }
  # The server writes the registry out when it ends.
  wineserver -w
}

# Makes PREFIX ready for use: a copy of the template with the registry text EXTRA (if any)
# written into it, made again when the template was made by another Wine
# (velmora_wine_stamp) or the copy with another EXTRA.
velmora_prepare_prefix() {
  local prefix=$1 extra=${2:-} stamp
  stamp=$(velmora_wine_stamp)
  velmora_make_template "$stamp" || return 1
  [ -z "$extra" ] || stamp="$stamp $(printf '%s\n' "$extra" | cksum)"
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ "$(cat "$prefix/.velmora-ready" 2>/dev/null)" = "$stamp" ] && exit 0
    rm -rf "$prefix" "$prefix.new"
    # Shared: the template is not made again while it is being copied.
    if ! flock -s 8 || ! velmora_copy_prefix "$VELMORA_PREFIX_TEMPLATE" "$prefix.new"; then
      rm -rf "$prefix.new"
      echo "copying the Wine prefix to $prefix failed" >&2
      exit 1
    fi
    mv "$prefix.new" "$prefix"
    # One Wine call alone names the server's temporary folder (Debian): several first calls
    # at once race for it, and a loser exits with 1 ("chdir to ... No such file").
    velmora_wine_env "$prefix"
    if [ -n "$extra" ] && ! velmora_write_registry "$extra" >"$prefix.log" 2>&1; then
      echo "writing the registry of $prefix failed; the end of $prefix.log:" >&2
      tail -n 8 "$prefix.log" | sed 's/^/  /' >&2
      rm -rf "$prefix"
      exit 1
    fi
    wineserver -k >/dev/null 2>&1
    [ -f "$prefix/wineserver" ] || { echo "no Wine server folder for $prefix" >&2; exit 1; }
    [ -z "$extra" ] || printf '%s\n' "$stamp" >"$prefix/.velmora-ready"
  ) 9>"$prefix.lock" 8>>"$VELMORA_PREFIX_TEMPLATE.lock"
}

# Starts Xvfb with SCREEN (WxHxD), its output in LOG; sets DISPLAY, VELMORA_XVFB_PID and
# VELMORA_XVFB_START (velmora_process_start), which together name this server.
velmora_start_xvfb() {
  local screen=$1 log=$2 fifo display
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >"$log" 2>&1 </dev/null 9>&- &
  VELMORA_XVFB_PID=$!
  # shellcheck disable=SC2034 # for the caller
  VELMORA_XVFB_START=$(velmora_process_start "$VELMORA_XVFB_PID")
  read -r -t 20 display <"$fifo"
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "Xvfb did not start; the end of its output ($log):" >&2
    tail -n 5 "$log" | sed 's/^/  /' >&2
    kill "$VELMORA_XVFB_PID" 2>/dev/null
    return 1
  fi
  export DISPLAY=:$display
}

# Whether PID is still the Xvfb that velmora_start_xvfb started at START for DISPLAY: an
# Xvfb with our command line, started then, serving that display. After a crash the PID
# may have gone to another program. (With -displayfd, Xvfb writes no /tmp/.X<n>-lock.)
velmora_is_our_xvfb() {
  local pid=$1 start=$2 number=${3#:} command
  [ -n "$pid" ] && [ -n "$start" ] && [ -n "$number" ] || return 1
  command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || return 1
  case $command in
    "Xvfb -displayfd "*) ;;
    *) return 1 ;;
  esac
  [ "$(velmora_process_start "$pid")" = "$start" ] || return 1
  # It holds the display's listening socket (flags __SO_ACCEPTCON in the kernel's list).
  local inode
  inode=$(awk -v name="@/tmp/.X11-unix/X$number" \
    '$8 == name && $4 == "00010000" { print $7 }' /proc/net/unix 2>/dev/null)
  [ -n "$inode" ] && find "/proc/$pid/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q .
}

# Ends the Xvfb of PID, START and DISPLAY if it is still that one; leaves any other alone.
velmora_stop_xvfb() {
  velmora_is_our_xvfb "$1" "$2" "$3" && kill "$1" 2>/dev/null
  return 0
}

# The screen of a session that names none, from wine.env (CMake reads it there too, and a
# session exports it with the rest).
# shellcheck disable=SC2034 # for the scripts that source this
VELMORA_SCREEN=$(sed -n 's/^VELMORA_SCREEN=//p' "$VELMORA_WINE_ENV_FILE")

# Fails, saying why, unless SCREEN is a screen as Xvfb takes it: WxHxD, digits only. It
# becomes part of the session's folder, lock and prefix names.
velmora_check_screen() {
  [[ $1 =~ ^[0-9]{1,5}x[0-9]{1,5}x[0-9]{1,2}$ ]] && return 0
  echo "${0##*/}: not a screen (WxHxD, digits only): $1" >&2
  return 1
}

# The folder of the session that tools/wine-session holds on build tree BUILD for KEY (a
# screen as WxHxD, or "display"), and its prefix.
velmora_session_dir() {
  echo "$1/wine/session-$2"
}
velmora_session_prefix() {
  echo "$1/wine/prefix-$2"
}

# The names that a session hands to what runs in it: its folder, display, prefix, its screen
# (none for one on the caller's display), temporary folder, Wine's locale and every setting
# of wine.env. A session that others may join (wine-session --start) writes them to the file
# "env" in its folder.
velmora_session_names() {
  printf '%s\n' VELMORA_WINE_SESSION DISPLAY WINEPREFIX VELMORA_SESSION_SCREEN TMPDIR \
    VELMORA_WINE_LOCALE
  sed -n 's/^\([A-Z_]*\)=.*/\1/p' "$VELMORA_WINE_ENV_FILE" | grep -vx LC_ALL
}

# Whether the session of BUILD and KEY is a live one that others may join.
velmora_session_live() {
  local dir pid start
  dir=$(velmora_session_dir "$1" "$2")
  [ -f "$dir/env" ] || return 1
  read -r pid start 2>/dev/null <"$dir/owner" || return 1
  [ -n "$pid" ] && [ "$(velmora_process_start "$pid")" = "$start" ]
}

# Joins the session of BUILD and KEY when velmora_session_live: its names are exported
# here, so that what this process runs is part of it.
velmora_join_session() {
  local dir name value
  velmora_session_live "$1" "$2" || return 1
  dir=$(velmora_session_dir "$1" "$2")
  while IFS='=' read -r name value; do
    [ -n "$name" ] && export "$name=$value"
  done <"$dir/env"
  [ "${VELMORA_WINE_SESSION:-}" = "$dir" ]
}

# Whether this process runs inside the live session of BUILD and KEY: the one that
# VELMORA_WINE_SESSION names, whose owner still runs.
velmora_in_session() {
  local dir pid start
  dir=$(velmora_session_dir "$1" "$2")
  [ "${VELMORA_WINE_SESSION:-}" = "$dir" ] || return 1
  read -r pid start 2>/dev/null <"$dir/owner" || return 1
  [ -n "$pid" ] && [ "$(velmora_process_start "$pid")" = "$start" ]
}
