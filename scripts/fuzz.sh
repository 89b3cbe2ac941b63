#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz and
# runs each for SECONDS (default 60) on a scratch copy of its seed inputs in fuzz/corpus/<name>, so the
# repository's corpus stays as it is. Prints one line per target; exits non-zero when any target found a
# crash, a leak, a sanitizer report or a hang, leaving the input that shows it under build-fuzz/findings/.
# Extra arguments go to every target (e.g. -jobs=2, -runs=N).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

bash scripts/setup.sh build-fuzz -DVARNEL_FUZZ=ON -DVARNEL_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TZ=UTC
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings=build-fuzz/findings
mkdir -p "$findings"

failed=0
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  work="$scratch/$name"
  mkdir -p "$work/corpus"
  cp "$corpus"* "$work/corpus/"
  status=0
  ./build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$@" "$work/corpus" >"$work/log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "$name: ${runs:-?} executions (${speed:-?}/s), nothing found"
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/log" | tail -n 1)
    echo "$name: ${runs:-?} executions (${speed:-?}/s), FOUND a fault (exit $status): ${artifact:-see log}"
    cp "$work/log" "$findings/$name.log"
    grep -m 5 -E "ERROR|runtime error|SUMMARY|Assertion|deadly signal|timeout" "$work/log" | sed 's/^/  /' || true
  fi
done
exit $failed
