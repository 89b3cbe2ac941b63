#!/usr/bin/env bash
# Sets up and runs every test twice: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any sanitizer report fails the run; then every fuzz target for a short
# while, also under both sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

echo "== normal build"
bash scripts/setup.sh build
ctest --test-dir build --output-on-failure -j2

echo "== sanitizer build (ASan + UBSan)"
bash scripts/setup.sh build-sanitize -DVARNEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-sanitize --output-on-failure -j2

echo "== fuzz targets (libFuzzer + ASan + UBSan), 20 s each"
bash scripts/fuzz.sh 20
