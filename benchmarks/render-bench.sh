#!/usr/bin/env bash
# kestrin-render on long files: speed as a multiple of real time and peak memory (maximum resident
# set size from /usr/bin/time), for one file and for two files rendered with -j 2, and the peak
# memory of a 1-minute against a 10-minute file (flat memory means about the same figure).
# Usage: benchmarks/render-bench.sh [path/to/kestrin-render]   (needs sox and /usr/bin/time)
set -euo pipefail
cd "$(dirname "$0")/.."
render=${1:-build/tools/kestrin-render/kestrin-render}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pink noise at -18 dBFS, stereo, 48 kHz, 24-bit.
sox -n -r 48000 -b 24 -c 2 "$work/10min.wav" synth 600 pinknoise gain -18
sox -n -r 48000 -b 24 -c 2 "$work/1min.wav" synth 60 pinknoise gain -18
mkdir "$work/two"
cp "$work/10min.wav" "$work/two/a.wav"
cp "$work/10min.wav" "$work/two/b.wav"

measure() {   # label, audio seconds, command...
    local label=$1 seconds=$2
    shift 2
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null
    read -r wall kb < "$work/time"
    printf '| %s | %s | %.1f | %.1f | %d |\n' "$label" "$seconds" "$wall" "$(echo "$seconds / $wall" | bc -l)" "$((kb / 1024))"
}

echo "| Run | Audio (s) | Wall (s) | × real time | Peak memory (MB) |"
echo "|---|---|---|---|---|"
measure "1-minute file, 1 job" 60 "$render" "$work/1min.wav" -o "$work/out1.wav" -q
measure "10-minute file, 1 job" 600 "$render" "$work/10min.wav" -o "$work/out10.wav" -q
measure "two 10-minute files, -j 1" 1200 "$render" "$work/two" -o "$work/out-j1" -j 1 -q
measure "two 10-minute files, -j 2" 1200 "$render" "$work/two" -o "$work/out-j2" -j 2 -q
