#!/usr/bin/env bash
# Installs what Varnel needs on Debian 12 (run as root), then configures and builds into the folder given
# (default: build). Extra arguments go to CMake; any after a `--` are the targets to build instead of all
# of them.
#   scripts/setup.sh [--program] [folder] [cmake arguments...] [-- targets...]
# --program: only what building and running the program and the simulator needs (no test tools); a new
# folder is configured without the tests, and the targets default to the program and the simulator.
# Without it, everything (test tools, benchmark and fuzz tools) is installed and the tests are configured
# back in, so a folder set up with --program can be used for the tests afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

program=false
if [ "${1:-}" = --program ]; then
  program=true
  shift
fi

# The program and the simulator: compilers, build tools and the libraries they link.
packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev qt6-base-dev libdbus-1-dev libbluetooth-dev
          libcanberra-dev)
# Installed without their recommendations, which would bring whole desktops along.
lean=(# the views: Qt Quick and the QML modules they load at run time, the platform plugins and the icon font
      qt6-declarative-dev qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
      qml6-module-qtquick-templates qml6-module-qtquick-controls qml6-module-qtquick-layouts
      qml6-module-qtquick-shapes qml6-module-qtquick-window qml6-module-qtqml-models qt6-qpa-plugins
      fonts-material-design-icons-iconfont
      # the screenshot mode's font, the same on every machine
      fonts-inter
      # the learn window's chime
      sound-theme-freedesktop)
if ! $program; then
  # The tests, the benchmarks and their stand-in services on private buses.
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev dbus-daemon python3-dbusmock)
  lean+=(# the tray test: a real tray host on a virtual display
         xvfb x11-utils x11-apps xdotool imagemagick libglib2.0-bin xfce4-panel openbox
         # the accessibility test: the accessibility bus and a screen reader's view of it
         at-spi2-core python3-pyatspi
         # the Wayland test: sway on its headless backend, waybar as the tray host, grim, Qt's Wayland plugin
         sway waybar grim qt6-wayland
         # the lockers test: real screen lockers on the virtual display, and xdg-screensaver
         xscreensaver mate-screensaver xss-lock xsecurelock xdg-utils
         # the program test that sets its wall clock back
         libfaketime
         # the package test: the Debian package built with CPack, its dependencies, its metadata and lintian
         dpkg-dev file lintian appstream desktop-file-utils
         # the fuzz targets: clang and its libFuzzer and sanitizer runtimes
         clang libclang-rt-dev
         # the style checks: the format of every C++ file and the clang-tidy checks
         clang-format clang-tidy)
fi

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t need < <(missing "${packages[@]}")
mapfile -t needLean < <(missing "${lean[@]}")
if [ ${#need[@]} -gt 0 ] || [ ${#needLean[@]} -gt 0 ]; then
  echo "Installing: ${need[*]} ${needLean[*]}"
  apt-get update -qq
  if [ ${#need[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  fi
  if [ ${#needLean[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${needLean[@]}" >/dev/null
  fi
fi

build=${1:-build}
shift || true
# The caller's arguments come after these, so theirs win. A folder that already has the tests keeps them
# under --program: the tests are only left out where their packages may be missing.
cmakeArgs=(-DVARNEL_TESTS=ON)
if $program; then
  cmakeArgs=()
  [ -f "$build/CMakeCache.txt" ] || cmakeArgs=(-DVARNEL_TESTS=OFF)
fi
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  cmakeArgs+=("$1")
  shift
done
shift || true
targets=("$@")
if $program && [ ${#targets[@]} -eq 0 ]; then
  targets=(varnel varnel-sim)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmakeArgs[@]}" >/dev/null
ninja -C "$build" "${targets[@]}"
