#!/usr/bin/env bash
# Runs the Standalone application, on its first start, against a running JACK server on a small
# screen (run it under scripts/with-dummy-jack.sh and xvfb-run with a 1024 × 600 screen and -noreset,
# so that the root properties set here outlive the clients that set them): it plays
# through JACK (its ports appear) and its window fits the work area a 40-pixel panel leaves.
# Usage: scripts/check-standalone-jack.sh <Standalone executable>
set -euo pipefail
[ -z "${TRACE:-}" ] || set -x
app=$1
home=$(mktemp -d)
log="$home/standalone.log"
pid=""
finish() { [ -z "$pid" ] || kill "$pid" 2>/dev/null || true; [ -z "$pid" ] || wait "$pid" 2>/dev/null || true; rm -rf "$home"; }
trap finish EXIT
fail() { echo "$*"; cat "$log" 2>/dev/null || true; exit 1; }

# No window manager under Xvfb: create the atoms JUCE asks for, and publish a work area.
xprop -root -f KESTRIN_WM_ATOMS 32a -set KESTRIN_WM_ATOMS \
    WM_PROTOCOLS,WM_TAKE_FOCUS,WM_DELETE_WINDOW,_NET_WM_PING,WM_CHANGE_STATE,WM_STATE,_NET_WM_WINDOW_TYPE,_NET_WM_STATE,_NET_WM_STATE_HIDDEN,_NET_WM_STATE_FULLSCREEN,_NET_FRAME_EXTENTS,_MOTIF_WM_HINTS,_NET_WM_ALLOWED_ACTIONS,_NET_WM_WINDOW_TYPE_NORMAL,_NET_WM_WINDOW_TYPE_COMBO,_NET_WM_ACTION_RESIZE,_NET_WM_ACTION_FULLSCREEN,_NET_WM_ACTION_MINIMIZE,_NET_WM_ACTION_CLOSE,_NET_WM_STATE_SKIP_TASKBAR,_NET_WM_STATE_ABOVE
read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
work_h=$((screen_h - 40))
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0,0,$screen_w,$work_h"

# The top-level window's geometry "width height x y", from the window tree.
geometry() {
    xwininfo -root -tree 2>/dev/null | awk '/"Kestrin": \(/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+[+-]/) {
        split ($i, g, /[x+]/); print g[1], g[2], g[3], g[4]; exit } }'
}

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" > "$log" 2>&1 &
pid=$!

for _ in $(seq 1 80); do
    kill -0 "$pid" 2>/dev/null || fail "the Standalone application exited"
    if [ -n "$(geometry)" ] && jack_lsp 2>/dev/null | grep -q '^Kestrin:'; then
        break
    fi
    sleep 0.25
done
[ -n "$(geometry)" ] || fail "no Kestrin window appeared"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the Standalone application exited while playing"
ports=$(jack_lsp 2>/dev/null | grep '^Kestrin:' || true)
[ -n "$ports" ] || fail "the Standalone application did not open the JACK server"
inputs=$(jack_lsp -p 2>/dev/null | grep -A1 '^Kestrin:' | grep -c 'input' || true)
outputs=$(jack_lsp -p 2>/dev/null | grep -A1 '^Kestrin:' | grep -c 'output' || true)
[ "$inputs" -eq 2 ] && [ "$outputs" -eq 2 ] || fail "expected two JACK inputs and two outputs: $(tr '\n' ' ' <<<"$ports")"

read -r w h x y < <(geometry)
[ "$y" -ge 0 ] && [ $((y + h)) -le "$work_h" ] || fail "the window (y $y, height $h) does not fit the work area of height $work_h"

echo "the Standalone plays through JACK ($(tr '\n' ' ' <<<"$ports")) in a window of height $h within $work_h"
