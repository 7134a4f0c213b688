#!/usr/bin/env bash
# Installs every Debian package that building and testing Kestrin needs. Safe to run again.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  cmake ninja-build g++ pkg-config ccache juce-modules-source \
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev \
  libxcursor-dev libxcomposite-dev libxrender-dev libxtst-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev \
  libflac-dev libvorbis-dev libogg-dev libcurl4-openssl-dev \
  xvfb xauth x11-utils lilv-utils lv2-dev sordi sox \
  clang libclang-rt-14-dev libbenchmark-dev libgtest-dev liblilv-dev libhwy-dev \
  fonts-dejavu-core python3 \
  weasyprint python3-markdown fonts-noto-cjk poppler-utils \
  jackd2 libjack-jackd2-dev jalv
# The ARM64 cross build of the DSP library and its tests (scripts/test-arm64.sh): Debian's cross
# compiler, qemu-user to run the tests, and the target's libraries from the arm64 multiarch archive.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
  $SUDO apt-get update
fi
$SUDO apt-get install -y --no-install-recommends \
  g++-aarch64-linux-gnu qemu-user libhwy-dev:arm64 libgtest-dev:arm64 zlib1g-dev:arm64
