#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in a normal build and once more
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh --tests
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j "$jobs"
# Every test runs once: a test that fails now and then is a fault to find, not to run again.
# ctest shows a skipped test only as "Skipped": the reason it gave follows the run.
run_tests() {
  local status=0
  ctest --test-dir "$1" -j "$jobs" --output-on-failure || status=$?
  ./scripts/skip-reasons.sh "$1"
  return $status
}
run_tests build/test

if [ "${TPS_SKIP_SANITIZERS:-0}" != "1" ]; then
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTPS_SANITIZE=ON >/dev/null
  cmake --build build/asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests build/asan
fi
