#!/usr/bin/env bash
# Runs a command next to a private JACK server on the dummy driver (no sound card needed): the server
# is started before the command and stopped after it, whatever the command's outcome.
# Usage: scripts/with-dummy-jack.sh command [arguments...]
set -euo pipefail
export JACK_DEFAULT_SERVER="kestrin-test-$$"   # never a user's own server
export JACK_NO_AUDIO_RESERVATION=1
log=$(mktemp)
jackd --no-realtime -d dummy -r 48000 -p 512 > "$log" 2>&1 &
server=$!
stop() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$log"; }
trap stop EXIT

for _ in $(seq 1 100); do
    jack_lsp > /dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || { echo "the dummy JACK server exited:"; cat "$log"; exit 1; }
    sleep 0.1
done
jack_lsp > /dev/null 2>&1 || { echo "the dummy JACK server did not start:"; cat "$log"; exit 1; }
"$@"
