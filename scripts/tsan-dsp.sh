#!/usr/bin/env bash
# Builds the DSP library and its concurrency test with ThreadSanitizer in build-tsan and runs the
# test. Exits non-zero on any race report or test failure.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-tsan"
JOBS="${JOBS:-2}"

LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$ROOT/tests/tsan" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}"
ninja -C "$BUILD" -j"$JOBS" kestrin_dsp_tsan

EXE="$(find "$BUILD" -type f -name kestrin_dsp_tsan -perm -u+x | head -n1)"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$EXE" --gtest_filter="${1:-BandFilterConcurrency.*:BandFilter.*}"
echo "ThreadSanitizer: no reports"
