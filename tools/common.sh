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
# The end-to-end tests run the program under two real window managers as well, in a Wayland
# session (weston, with and without XWayland) with Qt's Wayland platform installed, and watch what
# it draws through the X server's damage extension; the decoder's test checks the built-in
# pictures against a second decoder (stb_image).
TEST_PACKAGES=(libgtest-dev libstb-dev libx11-dev libxext-dev libxdamage-dev xvfb xdotool metacity
  openbox weston xwayland qt6-wayland)

# Configures and builds with the configure and build presets named $1 (CMakePresets.json holds
# each build's options and folder), on every processor.
build() {
  (cd "$ROOT" && cmake --preset "$1" && cmake --build --preset "$1" -j "$(nproc)")
}
