#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config clang-format git tzdata locales
  # windows, drawing, pictures
  libx11-dev libxext-dev libxrandr-dev libxtst-dev libxfixes-dev libxcomposite-dev libxdamage-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libglib2.0-dev
  # rendering and models
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libglm-dev libassimp-dev
  # sound
  libopenal-dev libsndfile1-dev libasound2-dev
  # physics
  libbullet-dev
  # management window, XML, archives
  libwxgtk3.2-dev libtinyxml2-dev zlib1g-dev libminizip-dev
  # independent archive reader and writer for the archive tests
  unzip zip
  # fuzzing and the thread-safety analysis: clang with its fuzz engine and sanitizer runtimes,
  # a compiler cache
  clang libclang-rt-14-dev ccache
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-utils xdotool xcompmgr trayer dunst dbus dbus-x11 libnotify-bin imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
