#!/usr/bin/env bash
# Installs the built Kestrin for the current user: `cmake --install` into ~/.local, which puts the
# plug-ins in ~/.vst3 and ~/.lv2, Kestrin and kestrin-render in ~/.local/bin, the menu entry, and the
# user guides and factory presets in ~/Documents/Orvane/Kestrin (see cmake/InstallKestrin.cmake).
# Other arguments go to cmake --install, e.g. `--prefix /usr/local` (run with sudo) for all users.
#   scripts/uninstall.sh removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KESTRIN_BUILD_DIR:-build}
if [ $# -eq 0 ]; then
    set -- --prefix "$HOME/.local"
fi
cmake --install "$build" "$@"
