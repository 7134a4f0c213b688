#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's lilv tools: lv2info finds the plug-in, and its data
# declares the twenty host parameters.
set -euo pipefail
bundle_dir=$1
uri=$2

info=$(LV2_PATH="$bundle_dir" lv2info "$uri")
grep -q "Name: *Kestrin" <<<"$info" || { echo "lv2info did not list Kestrin"; exit 1; }

dsp="$bundle_dir/Kestrin.lv2/dsp.ttl"
count=$(sordi -i turtle -o ntriples "$dsp" "file://$dsp" 2>/dev/null \
        | grep -c '<http://lv2plug.in/ns/ext/patch#writable>' || true)
if [ "$count" -ne 20 ]; then
    echo "expected 20 writable parameters, found $count"
    exit 1
fi
echo "lv2info lists $uri with $count parameters"
