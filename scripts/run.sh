#!/usr/bin/env bash
# Sets up, builds and runs the simulator on the walk-away example: a phone on the desk, carried away,
# and the screen locked.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build >/dev/null
exec ./build/src/varnel-sim "${1:-examples/walk-away.sim}"
