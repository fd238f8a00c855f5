#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds everything (program, tests, benchmarks) into
# build/, and runs every test with CTest in the headless environment
# (tests/headless.env). Exits non-zero on any failure.
#   scripts/test.sh              the normal build
#   scripts/test.sh --sanitize   a Debug build with AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in build-asan/
#   scripts/test.sh --tsan       a ThreadSanitizer build in build-tsan/ of the
#                                tests of the threaded parts (live recognition,
#                                capture and the other devices), each program
#                                run whole; any report fails the run
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_SANITIZE=OFF -DRUVO_TSAN=OFF)
tsan_tests=()
if [[ "${1:-}" == "--sanitize" ]]; then
  build=build-asan
  config=(-DCMAKE_BUILD_TYPE=Debug -DRUVO_SANITIZE=ON -DRUVO_BUILD_BENCH=OFF)
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1"
elif [[ "${1:-}" == "--tsan" ]]; then
  build=build-tsan
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_TSAN=ON -DRUVO_BUILD_BENCH=OFF)
  tsan_tests=(test_realtime test_devices test_devices_gui)
  # scripts/tsan.supp says why each of its entries is there.
  export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
fi

scripts/deps.sh
jobs=$(nproc)
cmake -S . -B "$build" "${config[@]}"
if [[ ${#tsan_tests[@]} -gt 0 ]]; then
  cmake --build "$build" -j"$jobs" --target "${tsan_tests[@]}"
else
  cmake --build "$build" -j"$jobs"
fi

# Test processes make their private folders below this one.
export RUVO_TEST_TMP_ROOT
RUVO_TEST_TMP_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-tests.XXXXXX")
trap 'rm -rf "$RUVO_TEST_TMP_ROOT"' EXIT

if [[ ${#tsan_tests[@]} -gt 0 ]]; then
  # Each program whole, one after the other: the threads of one test meet
  # those of the next in one process, as in the program.
  for t in "${tsan_tests[@]}"; do
    echo "== $t (ThreadSanitizer)"
    "$build/bin/$t"
  done
  exit 0
fi

cd "$build"
ctest --output-on-failure --no-tests=error -j"$jobs"
