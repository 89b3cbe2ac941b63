#!/usr/bin/env bash
# Runs one scenario and compares what varnel-sim prints with the expected file beside the script:
# NAME.out holds standard output; NAME.err, when present, standard error and a non-zero exit status.
set -u
sim=$1 script=$2
base=${script%.sim}
actual_out=$(mktemp) actual_err=$(mktemp)
trap 'rm -f "$actual_out" "$actual_err"' EXIT
"$sim" "$script" >"$actual_out" 2>"$actual_err"
status=$?
failed=0
if ! diff -u "$base.out" "$actual_out"; then failed=1; fi
if [ -f "$base.err" ]; then
  diff -u "$base.err" "$actual_err" || failed=1
  [ "$status" -eq 2 ] || { echo "expected exit status 2, got $status"; failed=1; }
else
  [ -s "$actual_err" ] && { echo "unexpected standard error:"; cat "$actual_err"; failed=1; }
  [ "$status" -eq 0 ] || { echo "exit status $status"; failed=1; }
fi
exit $failed
