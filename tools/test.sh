#!/usr/bin/env bash
# Installs what is missing, builds the player and its tests, and runs every test: once in a
# normal build, then again built with AddressSanitizer and UndefinedBehaviorSanitizer, both with
# warnings as errors. The builds' and test runs' options are the presets "normal" and "sanitized"
# in CMakePresets.json.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tools/common.sh"
cd "$ROOT"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build normal
ctest --preset normal -j "$(nproc)"

# AddressSanitizer writes its reports to files as well (build-asan/asan-report.<pid>, as the test
# preset says): a report from the program that an end-to-end test starts, whose output only that
# test sees, fails the run too and is shown here. Undefined behaviour aborts the process that shows
# it, so the test that ran it fails.
build sanitized
reports=build-asan/asan-report
rm -f "$reports".*
status=0
ctest --preset sanitized -j "$(nproc)" || status=$?
if compgen -G "$reports.*" > /dev/null; then
  cat "$reports".* >&2
  status=1
fi
exit "$status"
