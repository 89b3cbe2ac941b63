#!/usr/bin/env bash
# Installs and builds only what the program and the simulator need (scripts/setup.sh --program), runs the
# simulator on the walk-away example (a phone on the desk, carried away, and the screen locked), then draws
# what Varnel looks like: its screenshot mode writes the panel, settings and learning window images, light
# and dark, into ./screenshots/, for two watched devices (examples/demo-settings.v1). Needs neither
# Bluetooth nor a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --program build >/dev/null
./build/src/varnel-sim "${1:-examples/walk-away.sim}"

echo
echo "== What it looks like: screenshot mode into ./screenshots/"
# Screenshot mode reads the settings but stores nothing and logs nothing. It reads them from a folder of
# its own here, holding a demo document with three watched devices, so the images show signal cards and
# charts and nothing of the user's own settings is read or touched.
demo_home=$(mktemp -d)
trap 'rm -rf "$demo_home"' EXIT
mkdir -p "$demo_home/config/tolvane.varnel"
cp examples/demo-settings.v1 "$demo_home/config/tolvane.varnel/settings.v1"
rm -f screenshots/*.png screenshots/done.txt
# Only the program's own messages (files it could not write) are shown; the toolkit's notes are not.
XDG_CONFIG_HOME="$demo_home/config" XDG_STATE_HOME="$demo_home/state" \
    ./build/src/varnel --snapshot screenshots 2> >(grep '^varnel:' >&2 || true)
ls -l screenshots
