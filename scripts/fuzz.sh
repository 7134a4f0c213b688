#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and runs each for a
# bounded time on its seed corpus. Usage: scripts/fuzz.sh [seconds-per-target]  (at least 1)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ "$seconds" -ge 1 ] || { echo "seconds per target must be at least 1 (0 would run for ever)"; exit 2; }
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g -O1"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DKESTRIN_BUILD_FUZZERS=ON -DKESTRIN_BUILD_TESTS=OFF > /dev/null
targets=$(cd tests/fuzz && ls *Fuzzer.cpp | sed 's/\.cpp$//')
ninja -C "$build" -j"${JOBS:-2}" $targets

export HOME=$(mktemp -d)   # the processor creates its preset folder under the user's documents
for target in $targets; do
    corpus_name=$(echo "${target%Fuzzer}" | tr '[:upper:]' '[:lower:]')
    seeds="tests/fuzz/corpus/$corpus_name"
    work=$(mktemp -d)
    echo "== $target for ${seconds}s"
    # New inputs go to a scratch corpus; a crash, hang or leak is written there too and fails the run.
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -max_len=65536 -artifact_prefix="$work/" "$work" "$seeds"
done
