#!/usr/bin/env bash
# Loads the built LV2 plug-in in jalv's generic host UI (run under scripts/with-dummy-jack.sh, with
# an X display) and checks that, without any input from the host, the plug-in announces every one
# of its parameters with its real value, so that generic controls show the plug-in's values rather
# than zeros (JUCE's LV2 wrapper does not answer a host's patch:Get).
# Usage: scripts/check-lv2-generic-host.sh <folder holding Kestrin.lv2> <plug-in URI>
set -euo pipefail
bundle_dir=$(cd "$1" && pwd)
uri=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LV2_PATH="$bundle_dir:/usr/lib/lv2" HOME="$work" timeout -s INT 6 jalv.gtk3 -g -d "$uri" > "$work/dump" 2>&1 || true

# The last value the plug-in announced for each property.
awk '/patch:property </ { p = $2 } /patch:value "/ { split ($0, v, "\""); if (p != "") last[p] = v[2]; p = "" }
     END { for (k in last) print k, last[k] }' "$work/dump" | sort > "$work/announced"

dsp="$bundle_dir/Kestrin.lv2/dsp.ttl"
sordi -i turtle -o ntriples "$dsp" "file://$dsp" 2>/dev/null > "$work/triples"
missing=0
while read -r property; do
    default=$(grep "^$property <http://lv2plug.in/ns/lv2core#default> " "$work/triples" | cut -d'"' -f2)
    value=$(awk -v p="$property" '$1 == p { print $2 }' "$work/announced")
    if [ -z "$value" ] || ! awk -v a="$value" -v b="$default" 'BEGIN { exit !(a + 0 == b + 0) }'; then
        echo "$property: announced '${value}', the plug-in's value is $default"
        missing=$((missing + 1))
    fi
done < <(grep "^<$uri> <http://lv2plug.in/ns/ext/patch#writable> " "$work/triples" | cut -d' ' -f3)

if [ "$missing" -ne 0 ]; then
    echo "$missing parameters not announced with their values"; head -40 "$work/dump"; exit 1
fi
echo "jalv's generic UI received every parameter's value from the plug-in"
