#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds everything (program, tests, benchmarks) into
# build/, and runs every test with CTest in the headless environment
# (tests/headless.env). Exits non-zero on any failure.
#   scripts/test.sh              the normal build, every test
#   scripts/test.sh --quick      the normal build, every test but the package
#                                test (CTest label "package", which builds
#                                the Debian package three times and takes
#                                most of the time of a whole run)
#   scripts/test.sh --sanitize   a Debug build with AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in build-asan/
#   scripts/test.sh --tsan       a ThreadSanitizer build in build-tsan/ of
#                                every test program in which threads of the
#                                program run, each program run whole; any
#                                report fails the run
# Builds run CMAKE_BUILD_PARALLEL_LEVEL jobs and CTest CTEST_PARALLEL_LEVEL
# tests at a time; unset, one per processor (the build's figure for CTest).
set -euo pipefail
cd "$(dirname "$0")/.."

: "${CMAKE_BUILD_PARALLEL_LEVEL:=$(nproc)}"
: "${CTEST_PARALLEL_LEVEL:=$CMAKE_BUILD_PARALLEL_LEVEL}"
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

build=build
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_SANITIZE=OFF -DRUVO_TSAN=OFF)
tsan_tests=()
ctest_args=()
if [[ "${1:-}" == "--quick" ]]; then
  ctest_args=(--label-exclude package)
elif [[ "${1:-}" == "--sanitize" ]]; then
  build=build-asan
  config=(-DCMAKE_BUILD_TYPE=Debug -DRUVO_SANITIZE=ON -DRUVO_TSAN=OFF -DRUVO_BUILD_BENCH=OFF)
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1"
elif [[ "${1:-}" == "--tsan" ]]; then
  build=build-tsan
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_SANITIZE=OFF -DRUVO_TSAN=ON -DRUVO_BUILD_BENCH=OFF)
  # Every program whose tests run threads of the program: device threads
  # (virtual and JACK audio, MIDI input, capture and its processing thread,
  # playback), the live engine, long operations behind the progress dialog
  # (transcription, conversion, file reading), the audio window's playback,
  # Sync Play, latency calibration, the recorder window and the news fetch.
  # Not here: test_model, test_recognition, test_settings_ui and test_fuzz,
  # whose code runs on the test's own thread only.
  tsan_tests=(test_platform test_foundation test_model_gui test_devices test_devices_gui test_realtime
              test_dialogs test_app)
  # scripts/tsan.supp says why each of its entries is there. Death tests
  # fork a process with threads; with the threadsafe style the child starts
  # the program anew, and die_after_fork=0 lets it.
  export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/scripts/tsan.supp"
  export GTEST_DEATH_TEST_STYLE=threadsafe
elif [[ $# -gt 0 ]]; then
  echo "usage: scripts/test.sh [--quick | --sanitize | --tsan]" >&2
  exit 2
fi

scripts/deps.sh
cmake -S . -B "$build" "${config[@]}"
if [[ ${#tsan_tests[@]} -gt 0 ]]; then
  cmake --build "$build" --target "${tsan_tests[@]}"
else
  cmake --build "$build"
fi

# Test processes make their private folders below this one.
export RUVO_TEST_TMP_ROOT
RUVO_TEST_TMP_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-tests.XXXXXX")
trap 'rm -rf "$RUVO_TEST_TMP_ROOT"' EXIT

if [[ ${#tsan_tests[@]} -gt 0 ]]; then
  # Tests that need a fresh process and skip themselves in a whole program
  # (the first use of the temporary folder, the SoundFont failures, which
  # need no SoundFont loaded before) run once more, each on its own.
  # (RemoveAllSecondInstance.HoldsTemporaryFiles skips itself too: it is the
  # second instance RemoveAllTest starts, and runs there.)
  declare -A alone=(
    [test_foundation]="Files.FirstTemporaryUseFixesTheCurrentFolder"
    [test_platform]="SoftSynth.SoundFontFailuresAreNamedAndTriedAgainAtTheNextOpen"
  )
  # Left out here: JACK playback through a real server, which drops a client
  # whose cycles overrun; under the sanitizer's slowdown the program's client
  # is dropped before the sound is through (capture and JACK MIDI still run).
  declare -A skip=(
    [test_platform]="JackAudio.PlaybackComesBackBitForBit"
  )
  # Each program whole, one after the other: the threads of one test meet
  # those of the next in one process, as in the program.
  for t in "${tsan_tests[@]}"; do
    echo "== $t (ThreadSanitizer)"
    "$build/bin/$t" ${skip[$t]:+--gtest_filter=-${skip[$t]}}
    if [[ -n "${alone[$t]:-}" ]]; then
      IFS=: read -r -a filters <<<"${alone[$t]}"
      for f in "${filters[@]}"; do
        echo "== $t $f alone (ThreadSanitizer)"
        "$build/bin/$t" --gtest_filter="$f"
      done
    fi
  done
  exit 0
fi

cd "$build"
ctest --output-on-failure --no-tests=error ${ctest_args[@]+"${ctest_args[@]}"}
