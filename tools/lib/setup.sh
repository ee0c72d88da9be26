# shellcheck shell=bash
# Sourced by tools/run and tools/test: makes sure the machine has what the project needs.

# shellcheck disable=SC2034 # for the scripts that source this
VELMORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tools/lib/process.sh
. "$VELMORA_ROOT/tools/lib/process.sh"

# Debian packages: the cross compilers, Wine (its 32-bit part too, for the 32-bit program,
# with the X and OpenGL libraries that its display driver loads: wine32 only recommends them)
# and an X server for running the program, the native toolchain for the platform-free code,
# and what the tests and generators use.
VELMORA_PACKAGES=(
  cmake ninja-build g++ git
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 wine32:i386
  libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libxcomposite1:i386 libxcursor1:i386
  libxfixes3:i386 libxi6:i386 libxinerama1:i386 libxrandr2:i386 libxrender1:i386
  libxxf86vm1:i386
  xvfb xdotool imagemagick x11-apps
  googletest libgtest-dev libbenchmark-dev libstb-dev
  clang-14 libclang-rt-14-dev llvm-14 clang-format
  python3 python3-pil python3-xlib fonts-dejavu-core strace shellcheck acl
  locales-all
)

velmora_missing_packages() {
  local pkg missing=()
  for pkg in "${VELMORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${db:Status-Status}\n' "$pkg" 2>/dev/null | grep -qx installed || missing+=("$pkg")
  done
  echo "${missing[@]}"
}

# Wine's 32-bit part comes from Debian's i386 architecture.
velmora_foreign_architecture() {
  dpkg --print-foreign-architectures | grep -qx i386 || echo "dpkg --add-architecture i386"
}

velmora_setup() {
  local missing architecture
  velmora_check_path "$VELMORA_ROOT" || return 1
  missing=$(velmora_missing_packages)
  [ -z "$missing" ] && return 0
  architecture=$(velmora_foreign_architecture)
  local cmd="apt-get install -y --no-install-recommends $missing"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Velmora needs these Debian packages. Install them with:" >&2
    [ -z "$architecture" ] || echo "  sudo $architecture" >&2
    echo "  sudo apt-get update && sudo $cmd" >&2
    return 1
  fi
  echo "Installing: $missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [ -n "$architecture" ]; then
    $architecture || { echo "$architecture failed" >&2; return 1; }
  fi
  if ! { apt-get update -qq && $cmd >/dev/null; }; then
    echo "apt-get failed" >&2
    return 1
  fi
}
