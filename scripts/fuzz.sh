#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz and
# runs each for SECONDS (default 60; 0 for no time limit) on a scratch copy of its seed inputs in
# fuzz/corpus/<name>, so the repository's corpus stays as it is. Prints one line per target; exits non-zero
# when any target found a crash, a leak, a sanitizer report or a hang, leaving the input that shows it and
# the log under build-fuzz/findings/. Extra arguments go to every target (e.g. -jobs=2, -runs=N).
#
# Options, before SECONDS:
#   --long         for runs of millions of executions: builds into build-fuzz-long without
#                  AddressSanitizer (UndefinedBehaviorSanitizer and the fuzzer's coverage stay), several
#                  times faster; leaks and memory errors are left to the short runs. Every target's log
#                  is kept in build-fuzz-long/logs/, findings go to build-fuzz-long/findings/.
#   --only NAME    runs target NAME alone (repeatable).
#   e.g.  bash scripts/fuzz.sh --long --only settings 0 -runs=10000000
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
sanitizers=(-DVARNEL_FUZZ_SANITIZERS=address,undefined,float-cast-overflow)
only=()
while [ $# -gt 0 ]; do
  case "$1" in
  --long)
    build=build-fuzz-long
    sanitizers=(-DVARNEL_FUZZ_SANITIZERS=undefined,float-cast-overflow)
    shift ;;
  --only)
    only+=("$2")
    shift 2 ;;
  *) break ;;
  esac
done
seconds=${1:-60}
shift || true

bash scripts/setup.sh "$build" -DVARNEL_FUZZ=ON -DVARNEL_TESTS=OFF -DVARNEL_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ "${sanitizers[@]}" >/dev/null

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TZ=UTC
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings=$build/findings
mkdir -p "$findings"

failed=0
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  work="$scratch/$name"
  mkdir -p "$work/corpus"
  cp "$corpus"* "$work/corpus/"
  log="$work/log"
  if [ "$build" = build-fuzz-long ]; then
    mkdir -p "$build/logs"
    log="$build/logs/$name.log"
  fi
  status=0
  start=$(date +%s)
  ./"$build"/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$@" "$work/corpus" >"$log" 2>&1 || status=$?
  took=$(( $(date +%s) - start ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "$name: ${runs:-?} executions in ${took} s (${speed:-?}/s, peak RSS ${rss:-?} MB), nothing found"
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "$name: ${runs:-?} executions in ${took} s (${speed:-?}/s), FOUND a fault (exit $status): ${artifact:-see log}"
    [ "$log" = "$findings/$name.log" ] || cp "$log" "$findings/$name.log"
    grep -m 5 -E "ERROR|runtime error|SUMMARY|Assertion|deadly signal|timeout" "$log" | sed 's/^/  /' || true
  fi
done
exit $failed
