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
example=(--set "EQ L Freq=3" --set "EQ L Gain=2" --set "EQ MH Freq=2" --set "EQ MH Gain=-1"
         --set "EQ H Band=0" --set "EQ H Freq=4" --set "EQ H Gain=2" --set "HPF=1" --set "BIAS=12")
"$tools/kestrin-render" "$out/demo.wav" -o "$out/demo-default.wav"
"$tools/kestrin-render" "$out/demo.wav" -o "$out/demo-example.wav" "${example[@]}"
"$tools/kestrin-render" --response "$out/demo-example-response.png" "${example[@]}"
echo
echo "input:    $PWD/$out/demo.wav"
echo "outputs:  $PWD/$out/demo-default.wav, $PWD/$out/demo-example.wav"
echo "response: $PWD/$out/demo-example-response.png"
