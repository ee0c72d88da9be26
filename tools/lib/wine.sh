# Sourced: the project's own Wine prefix and private X servers. Never touches ~/.wine.

VELMORA_WINE_ENV_FILE=$(dirname "${BASH_SOURCE[0]}")/wine.env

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
      *) export "$key=$value" ;;
    esac
  done <"$VELMORA_WINE_ENV_FILE"
}

velmora_wine() {
  env LC_ALL="$VELMORA_WINE_LOCALE" wine "$@"
}

# Creates PREFIX once (about 6 s), with the crash dialog off and unmanaged X windows:
# without a window manager, DestroyWindow and closing a message box take 2 s each otherwise.
velmora_prepare_prefix() {
  local prefix=$1
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -f "$prefix/.velmora-ready" ] && exit 0
    rm -rf "$prefix"
    velmora_wine_env "$prefix"
    wineboot -i >/dev/null 2>&1 </dev/null
    local reg=$prefix/velmora.reg
    cat > "$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
REG
    velmora_wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1 </dev/null
    wineserver -w
    touch "$prefix/.velmora-ready"
  ) 9>"$prefix.lock"
}

# Starts Xvfb with SCREEN (WxHxD); sets VELMORA_XVFB_PID and DISPLAY.
velmora_start_xvfb() {
  local screen=$1 fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 </dev/null 9>&- &
  VELMORA_XVFB_PID=$!
  local display
  read -r -t 20 display <"$fifo"
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=:$display
}
