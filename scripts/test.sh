#!/usr/bin/env bash
# Installs what is needed, builds everything (program, tests, benchmarks) into
# build/, and runs every test with CTest in the headless environment
# (tests/headless.env). Exits non-zero on any failure.
#   scripts/test.sh              the normal build
#   scripts/test.sh --sanitize   a Debug build with AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_SANITIZE=OFF)
if [[ "${1:-}" == "--sanitize" ]]; then
  build=build-asan
  config=(-DCMAKE_BUILD_TYPE=Debug -DRUVO_SANITIZE=ON -DRUVO_BUILD_BENCH=OFF)
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1"
fi

scripts/deps.sh
jobs=$(nproc)
cmake -S . -B "$build" "${config[@]}"
cmake --build "$build" -j"$jobs"

# Test processes make their private folders below this one.
export RUVO_TEST_TMP_ROOT
RUVO_TEST_TMP_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-tests.XXXXXX")
trap 'rm -rf "$RUVO_TEST_TMP_ROOT"' EXIT

cd "$build"
ctest --output-on-failure --no-tests=error -j"$jobs"
