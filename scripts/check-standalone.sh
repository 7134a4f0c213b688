#!/usr/bin/env bash
# Starts the standalone application (needs an X display, e.g. under xvfb-run), checks that it opens
# its window and is still running a few seconds later, then closes it.
set -euo pipefail
app=$1
"$app" > /tmp/kestrin-standalone.$$.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 1 40); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Kestrin"'; then
        sleep 2
        kill -0 $pid || { echo "the standalone application exited"; cat /tmp/kestrin-standalone.$$.log; exit 1; }
        echo "the standalone application shows its window"
        exit 0
    fi
    kill -0 $pid 2>/dev/null || { echo "the standalone application exited before showing a window"; cat /tmp/kestrin-standalone.$$.log; exit 1; }
    sleep 0.25
done
echo "no Kestrin window appeared"
exit 1
