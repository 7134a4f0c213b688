#!/usr/bin/env bash
# Removes what an install put there, from the list it left in <prefix>/share/kestrin.
#   scripts/uninstall.sh              the current user's install (~/.local, ~/.vst3, ~/.lv2, …)
#   sudo scripts/uninstall.sh /usr/local
# Presets and guides in your documents folder go only while unchanged: a preset you edited stays.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$HOME/.local}
cmake "-DPREFIX=$prefix" -P cmake/UninstallKestrin.cmake
