#!/usr/bin/env bash
# Sets up and runs every test twice: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any sanitizer report fails the run; then the learning and estimate tests
# under ThreadSanitizer, as the learn window runs estimates side by side; then every fuzz target for a short
# while, under AddressSanitizer and UndefinedBehaviorSanitizer. Every build treats a compiler warning as an
# error; the normal build's tests also check the format of every C++ file and run the clang-tidy checks.
set -euo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== normal build"
bash scripts/setup.sh build -DVARNEL_WERROR=ON
ctest --test-dir build --output-on-failure --no-tests=error -j2

echo "== sanitizer build (ASan + UBSan)"
bash scripts/setup.sh build-sanitize -DVARNEL_WERROR=ON -DVARNEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j2

# Only the two test programs: the rest of the project under ThreadSanitizer would take long to build.
echo "== thread sanitizer build (TSan): learning and estimate tests"
bash scripts/setup.sh build-tsan -DVARNEL_WERROR=ON -DVARNEL_TSAN=ON -DCMAKE_BUILD_TYPE=Debug -- unit_learning unit_sim
ctest --test-dir build-tsan -R '^(learning|sim)\.' --output-on-failure --no-tests=error -j2

echo "== fuzz targets (libFuzzer + ASan + UBSan), 20 s each"
bash scripts/fuzz.sh 20
