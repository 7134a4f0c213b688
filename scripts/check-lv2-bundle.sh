#!/usr/bin/env bash
# Checks the built LV2 bundle as hosts read it (Debian's lilv tools and serd): lv2info finds the
# plug-in as an equaliser with one bypass (the host's enabled port), and its data declares nineteen
# parameters with labelled scale points for the stepped ones, a description and a licence, and no
# unnamed preset. (lv2info prints ports only; the parameters are LV2 properties, read here with sordi.)
# Usage: scripts/check-lv2-bundle.sh <folder holding Kestrin.lv2> <plug-in URI>
set -euo pipefail
bundle_dir=$(cd "$1" && pwd)
uri=$2
fail() { echo "$*"; exit 1; }

# The classes' names come from the LV2 core bundle in /usr/lib/lv2.
info=$(LV2_PATH="$bundle_dir:/usr/lib/lv2:/usr/local/lib/lv2" lv2info "$uri")
grep -q "Name: *Kestrin$" <<<"$info" || fail "lv2info did not list Kestrin"
grep -q "Class: *Equaliser Plugin$" <<<"$info" || fail "lv2info does not show the class as an equaliser: $(grep Class: <<<"$info")"
grep -q "Author: *Orvane$" <<<"$info" || fail "lv2info shows no author"
enabled=$(grep -c "Designation: http://lv2plug.in/ns/lv2core#enabled" <<<"$info" || true)
[ "$enabled" -eq 1 ] || fail "expected one enabled port, found $enabled"

triples() { sordi -i turtle -o ntriples "$1" "file://$1" 2>/dev/null; }
dsp=$(triples "$bundle_dir/Kestrin.lv2/dsp.ttl")
manifest=$(triples "$bundle_dir/Kestrin.lv2/manifest.ttl")

writable=$(grep -c "^<$uri> <http://lv2plug.in/ns/ext/patch#writable>" <<<"$dsp" || true)
[ "$writable" -eq 19 ] || fail "expected 19 writable parameters, found $writable"
! grep -q "qx_k318_bypass_btn" <<<"$dsp" || fail "the bypass parameter is offered besides the enabled port"

points=$(grep -c "<http://lv2plug.in/ns/lv2core#scalePoint>" <<<"$dsp" || true)
[ "$points" -eq 97 ] || fail "expected 97 scale points (one per step of the seventeen stepped parameters), found $points"
! grep -q "lv2core#enumeration>" <<<"$dsp" || fail "lv2:enumeration on a property (a port property)"

grep -q "^<$uri> <http://usefulinc.com/ns/doap#description> \"..*\"" <<<"$dsp" || fail "no description"
grep -q "^<$uri> <http://usefulinc.com/ns/doap#license> <https://spdx.org/licenses/GPL-3.0-or-later>" <<<"$dsp" || fail "no licence"
grep -q "<$uri:qx_k318_output_sldr> <http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#db>" <<<"$dsp" \
    || fail "\"M. Out\" has no unit"

# Every published preset has a name.
while read -r preset; do
    [ -n "$preset" ] || continue
    grep -q "^$preset <http://www.w3.org/2000/01/rdf-schema#label> \"..*\"" <<<"$manifest" || fail "preset $preset has no name"
done < <(grep "<http://lv2plug.in/ns/ext/presets#Preset>" <<<"$manifest" | cut -d' ' -f1)

echo "lv2info lists $uri as an equaliser with one bypass; $writable parameters, $points scale points"
