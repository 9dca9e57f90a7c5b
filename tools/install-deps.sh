#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Quick when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libxcb1-dev
  qt6-webengine-dev qt6-webchannel-dev libnss3-tools
  libxml2-dev libcurl4-openssl-dev libjpeg-dev libpng-dev libtiff-dev zlib1g-dev
  libexiv2-dev
  libzip-dev libusb-1.0-0-dev libmtp-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgeographiclib-dev libproj-dev
  fonts-dejavu-core locales
  xvfb xauth x11-apps xdotool openbox xclip
  desktop-file-utils shared-mime-info
  openssl python3
  poppler-utils
  gpsbabel
  clang llvm libclang-rt-dev lld
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check that numbers in files never follow a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
