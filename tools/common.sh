# Shared by start.sh, test.sh and scene/render.sh: installs the Debian packages that are missing and builds.
# Sourced, not run.

# Installs every package named that is not installed yet; asks for root only when one is missing.
install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libjpeg62-turbo-dev)
# The end-to-end tests run the program under two real window managers as well, and in a Wayland
# session (weston, with and without XWayland) with Qt's Wayland platform installed.
TEST_PACKAGES=(libgtest-dev libx11-dev libxext-dev xvfb xdotool metacity openbox weston xwayland
  qt6-wayland)

# Configures and builds into the folder $1 with the CMake options that follow.
build() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$(nproc)"
}
