# Sourced by tools/run and tools/test: makes sure the machine has what the project needs.

VELMORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Debian packages: the cross compiler, Wine and an X server for running the program, the
# native toolchain for the platform-free code, and what the tests and generators use.
VELMORA_PACKAGES=(
  cmake ninja-build g++ git
  g++-mingw-w64-x86-64-posix
  wine wine64
  xvfb xdotool imagemagick x11-apps
  googletest libgtest-dev libbenchmark-dev libstb-dev
  clang-14 libclang-rt-14-dev llvm-14 clang-format
  python3 python3-pil python3-xlib fonts-dejavu-core strace
  locales-all
)

velmora_missing_packages() {
  local pkg missing=()
  for pkg in "${VELMORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${db:Status-Status}\n' "$pkg" 2>/dev/null | grep -qx installed || missing+=("$pkg")
  done
  echo "${missing[@]}"
}

velmora_setup() {
  local missing
  missing=$(velmora_missing_packages)
  [ -z "$missing" ] && return 0
  local cmd="apt-get install -y --no-install-recommends $missing"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Velmora needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo $cmd" >&2
    return 1
  fi
  echo "Installing: $missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && $cmd >/dev/null || { echo "apt-get failed" >&2; return 1; }
}
