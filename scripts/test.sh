#!/usr/bin/env bash
# Builds everything and runs the whole test suite through ctest, inside a virtual X server for the
# editor tests. Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${KESTRIN_BUILD_DIR:-build}
export HOME_FOR_TESTS=$(mktemp -d)
cd "$build"
exec xvfb-run -a -s "-screen 0 1920x1080x24" env HOME="$HOME_FOR_TESTS" ctest --output-on-failure "$@"
