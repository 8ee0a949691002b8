#!/usr/bin/env bash
# Installs what is missing, builds the player and starts the presentation on this display.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tools/common.sh"

install_missing "${BUILD_PACKAGES[@]}"
build player
exec "$ROOT/build-player/platform/karvelion"
