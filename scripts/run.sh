#!/usr/bin/env bash
# Sets up and builds, runs the simulator on the walk-away example (a phone on the desk, carried away, and
# the screen locked), then draws what Varnel looks like: its screenshot mode writes the panel, settings and
# learning window images, light and dark, into ./screenshots/. Needs neither Bluetooth nor a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build >/dev/null
./build/src/varnel-sim "${1:-examples/walk-away.sim}"

echo
echo "== What it looks like: screenshot mode into ./screenshots/"
# Screenshot mode reads the settings but stores nothing and logs nothing.
rm -f screenshots/*.png screenshots/done.txt
./build/src/varnel --snapshot screenshots 2>/dev/null
ls -l screenshots
