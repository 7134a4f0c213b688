#!/usr/bin/env bash
# Every factory preset loads in the renderer and sounds different from the default settings: its
# measured magnitude response differs from the default one by more than 1 dB at some frequency.
#   check-factory-presets.sh <kestrin-render> <presets folder>
set -euo pipefail
render=$1
presets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The renderer's processor starts from the Default preset of its user's folder: a fresh one here.
export HOME=$work/home
unset XDG_DOCUMENTS_DIR XDG_CONFIG_HOME
mkdir -p "$HOME"

"$render" --quiet --response "$work/default.csv"
count=0
failed=0
for preset in "$presets"/*.K318Preset; do
    name=$(basename "$preset" .K318Preset)
    if ! "$render" --quiet --preset "$preset" --response "$work/preset.csv"; then
        echo "FAIL: $name does not load"
        failed=1
        continue
    fi
    largest=$(paste -d, "$work/default.csv" "$work/preset.csv" | awk -F, '
        $1 ~ /^[0-9.]+$/ { if ($1 != $3) { print "mismatch"; exit } d = $4 - $2; if (d < 0) d = -d; if (d > m) { m = d; f = $1 } }
        END { printf "%.2f dB at %s Hz\n", m, f }')
    if [[ $largest == mismatch* ]] || ! awk -v m="${largest%% dB*}" 'BEGIN { exit !(m > 1.0) }'; then
        echo "FAIL: $name differs from the default settings by only $largest"
        failed=1
    else
        echo "ok: $name differs by up to $largest"
    fi
    count=$((count + 1))
done
if [ "$count" -lt 10 ]; then
    echo "FAIL: only $count factory presets in $presets"
    failed=1
fi
exit $failed
