#!/usr/bin/env bash
# Installs what is missing, builds the player and its tests, and runs every test.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tools/common.sh"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build "$ROOT/build" -DBUILD_TESTING=ON
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"
