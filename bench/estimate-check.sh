#!/usr/bin/env bash
# Builds the simulator (optimised) and checks the learn result's estimate of false locks against the soak
# (bench/estimate_check.py; its arguments: --walks, --sweep-hours, --edge-hours, --jobs, --markdown).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build-soak -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF >/dev/null
python3 bench/estimate_check.py --sim build-soak/src/varnel-sim "$@"
