#!/usr/bin/env bash
# Varnel's walk-away lock on real desktops: GNOME Shell 43 (headless Wayland) and KDE Plasma 5.27's
# screen locker (ksmserver with kscreenlocker, on Xvfb), each as the user nobody on private buses with
# stand-in logind, BlueZ and GDM. Run as root on Debian 12, from anywhere:
#
#     bash scripts/desktops-test.sh [--program PATH] [OUT_DIR]
#
# Installs the desktops (without their recommendations), builds the program into build/ when it is not
# there (or tests PATH), prints a Markdown table, one row per desktop, and keeps the table, each
# desktop's screenshot and what it recorded in OUT_DIR (default: build/desktops). Exits non-zero when a
# row's lock was not confirmed, the screen was not locked, or Varnel raised an alarm.
set -euo pipefail
cd "$(dirname "$0")/.."

program=
if [ "${1:-}" = --program ]; then
  program=$(realpath "$2")
  shift 2
fi
out=$(realpath -m "${1:-build/desktops}")

if [ "$(id -u)" != 0 ]; then
  echo "desktops-test.sh: run as root (it installs packages and runs the desktops as nobody)" >&2
  exit 2
fi

packages=(# GNOME Shell 43, its JavaScript runner for the activatable org.gnome.ScreenSaver helper, and
          # Mesa for its headless renderer
          gnome-shell gjs libgl1-mesa-dri libegl-mesa0
          # KDE Plasma 5.27: ksmserver, kscreenlocker and its greeter, and the lock screen's look
          plasma-workspace libkscreenlocker5
          # the virtual X display, the screenshot, the buses and their stand-ins
          xvfb imagemagick dbus-daemon dbus-bin python3-dbus python3-dbusmock util-linux)
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t need < <(missing "${packages[@]}")
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

if [ -z "$program" ]; then
  program=$PWD/build/src/varnel
  if [ ! -x "$program" ] || [ ! -e build/src/libvarnel_quick.so ]; then
    bash scripts/setup.sh --program build >&2
  fi
fi

mkdir -p "$out"
exec /usr/bin/python3 tests/lockers/desktops_test.py "$program" "$PWD/tests/adapters/mocks" "$out"
