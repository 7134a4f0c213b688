#!/usr/bin/env bash
# Copies the built plug-ins where Linux hosts look for them: VST3 into ~/.vst3, LV2 into ~/.lv2,
# the standalone application into ~/.local/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
artefacts=${KESTRIN_BUILD_DIR:-build}/Kestrin_artefacts/Release
mkdir -p ~/.vst3 ~/.lv2 ~/.local/bin
rm -rf ~/.vst3/Kestrin.vst3 ~/.lv2/Kestrin.lv2
cp -r "$artefacts/VST3/Kestrin.vst3" ~/.vst3/
cp -r "$artefacts/LV2/Kestrin.lv2" ~/.lv2/
cp "$artefacts/Standalone/Kestrin" ~/.local/bin/Kestrin
echo "installed: ~/.vst3/Kestrin.vst3, ~/.lv2/Kestrin.lv2, ~/.local/bin/Kestrin"
