#!/usr/bin/env bash
# Installs what is missing, builds the player and its tests, and runs every test: once in a
# normal build, then again built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tools/common.sh"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build "$ROOT/build" -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"

# AddressSanitizer writes its reports to files as well: a report from the program that an
# end-to-end test starts, whose output only that test sees, fails the run too and is shown here.
# Undefined behaviour aborts the process that shows it, so the test that ran it fails.
build "$ROOT/build-asan" -DBUILD_TESTING=ON -DKARVELION_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
status=0
ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$(nproc)" || status=$?
if compgen -G "$reports/*" > /dev/null; then
  cat "$reports"/* >&2
  status=1
fi
exit "$status"
