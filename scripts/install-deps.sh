#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those
# that are missing, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev locales
  libfftw3-dev libudev-dev
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # the 32-bit build: gcc's multilib, and qemu-user for kernels that cannot
  # start i386 programs themselves
  g++-multilib qemu-user
  # i386 libraries of the 32-bit build (needs the i386 architecture, below)
  zlib1g-dev:i386 libudev-dev:i386 libfftw3-dev:i386
  # the windows: Qt 6 Widgets, QCustomPlot's Qt 6 build, a font for offscreen
  # text
  qt6-base-dev libqcustomplot-dev fonts-dejavu-core
  # the master PIN's protection (also in the 32-bit build)
  libsodium-dev libsodium-dev:i386
  # the viewer's workbooks, and openpyxl to read them back in the tests
  libxlsxwriter-dev libxlsxwriter-dev:i386 python3-openpyxl
  # the smoke test: the programs as processes on a virtual X server, found,
  # photographed and closed through their windows
  xvfb xauth xdotool x11-utils imagemagick
)

# Debian's multiarch: the i386 packages above come from the i386 lists.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture"
  dpkg --add-architecture i386
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A German locale lets the formatter tests prove they ignore the C locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null || echo "warning: locale-gen failed; locale tests will be skipped"
  fi
fi
