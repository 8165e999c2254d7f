#!/bin/bash
# Installs what building and testing Pellidrift needs, from Debian's packages
# (Debian 12). Safe to run again: installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  googletest libbenchmark-dev python3 python3-mpmath
  libpng-dev libgif-dev libwebp-dev libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
  clang-14 libclang-rt-14-dev llvm-14
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 wine64
  xvfb xauth x11-utils imagemagick xdotool
  nsis
  libx11-dev libxext-dev xscreensaver x11-apps x11-xserver-utils attr
  debhelper dpkg-dev lintian mate-screensaver dbus-daemon dbus-x11 dconf-service libglib2.0-bin
  emscripten binaryen node-acorn nodejs chromium chromium-driver python3-selenium
  sway swayidle grim wtype weston wayland-utils libwayland-dev wayland-protocols plasma-wayland-protocols
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo_if_needed dpkg --add-architecture i386
fi
sudo_if_needed apt-get update -q
sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
