#!/usr/bin/env bash
# Cross-builds the DSP library and its tests for 64-bit ARM (NEON kernels) and runs them under
# qemu-user. Needs the packages scripts/install-deps.sh installs (g++-aarch64-linux-gnu, qemu-user,
# the arm64 multiarch libraries). Usage: scripts/test-arm64.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KESTRIN_ARM64_BUILD_DIR:-build-arm64}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake -DKESTRIN_DSP_ONLY=ON
fi
ninja -C "$build" kestrin_dsp_tests
cd "$build"
exec ctest --output-on-failure "$@"
