#!/usr/bin/env bash
# Builds the simulator (optimised) and runs the lock-correctness soak: false locks per 1,000 desk-hours,
# missed locks and the time to lock, across many seeds on every core. Arguments go to bench/soak.py
# (--desk-hours, --walkaways, --sweep-hours, --jobs, --markdown).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build-soak -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF >/dev/null
python3 bench/soak.py --sim build-soak/src/varnel-sim "$@"
