#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: installs the packages, builds everything, installs the
# plug-ins for the current user, and renders the bundled demo clip through Kestrin twice (default
# settings and an example setting) plus the example's measured response curve.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bash scripts/install-plugins.sh

tools=build/tools/kestrin-render
out=out
mkdir -p "$out"
"$tools/kestrin-make-demo" "$out/demo.wav"
example=(--set "EQ L Freq=100 Hz" --set "EQ L Gain=+4 dB" --set "EQ MH Freq=3000" --set "EQ MH Gain=-2 dB"
         --set "EQ H Band=Highshelf" --set "EQ H Freq=12500" --set "EQ H Gain=+4 dB" --set "HPF=30" --set "BIAS=12")
"$tools/kestrin-render" "$out/demo.wav" -o "$out/demo-default.wav"
"$tools/kestrin-render" "$out/demo.wav" -o "$out/demo-example.wav" "${example[@]}" --set "M. Out=-4 dB"   # the demo peaks at full scale
"$tools/kestrin-render" --response "$out/demo-example-response.png" "${example[@]}"
echo
echo "input:    $PWD/$out/demo.wav"
echo "outputs:  $PWD/$out/demo-default.wav, $PWD/$out/demo-example.wav"
echo "response: $PWD/$out/demo-example-response.png"
