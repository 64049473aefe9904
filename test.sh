#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: SDL's
# offscreen video driver and OpenAL's null device. Then the same unit and
# integration tests in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets for a bounded number of
# runs each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_DIR=${BUILD_DIR:-$here/build}
# Every test and benchmark is built. The options are given on every run, so
# that a build folder configured by play.sh (game only) gets its tests back.
BRAKKA_BUILD_OPTIONS="-DBRAKKA_TESTS=ON -DBRAKKA_BENCH=ON" "$here/scripts/setup.sh"

# Every unit and integration test sets SDL's offscreen driver itself; the
# tests of the real window start their own X server.
export ALSOFT_DRIVERS=null
jobs=$(nproc)

# Tests that depend on real time (sound written by OpenAL's wave device as it
# plays, screenshots of a live window under Xvfb) run one at a time after the
# others, so that a loaded machine does not starve them.
serial='^(e2e_.*|.*_wave_test|play_screenshot_test)$'

echo "== Tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$jobs" -E "$serial"
echo "== Tests that run alone"
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j1 -R "$serial"

if [ "${BRAKKA_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  asan_dir=${ASAN_BUILD_DIR:-$here/build-asan}
  cmake -S "$here" -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRAKKA_SANITIZE=ON -DBRAKKA_BENCH=OFF >/dev/null
  cmake --build "$asan_dir" -j"$jobs"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$here/scripts/asan.supp"
  export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --test-dir "$asan_dir" --output-on-failure --no-tests=error -j"$jobs" -LE end_to_end -E "$serial"
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

if [ -x "$here/fuzz/run_fuzzers.sh" ] && [ "${BRAKKA_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== Fuzz targets"
  "$here/fuzz/run_fuzzers.sh"
fi
echo "== All tests passed"
