#!/usr/bin/env bash
# Builds the tests, the plug-ins and the host-level validation suite with ThreadSanitizer
# (build-tsan-all) and with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan), then runs
# the concurrency, real-time, state, preset and validation tests in each. Any sanitizer report
# fails the run.
# Usage: scripts/sanitize.sh [tsan|asan ...]     (both when none is named)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
JOBS="${JOBS:-2}"
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(tsan asan)

# The unit-test filter: the processor under concurrent automation, timers and state; the real-time
# check; saved state; the preset library; the DSP concurrency tests. (The GUI tests draw for
# seconds under a sanitizer and find nothing these do not.)
UNIT_FILTER="${UNIT_FILTER:-*ProcessorConcurrency.*:*RealtimeSafety.*:*SavedState*:*StateOutput*:*Preset*:*Dispatch*:*BandFilterConcurrency.*:*RenderPath*:*HostContract*:*PrepareSequence*:*Allocation*}"
HOST_FILTER="${HOST_FILTER:-*}"
# Under AddressSanitizer also the vector kernels against their references (every load and store at
# the ends of a run).
ASAN_DSP_FILTER="${ASAN_DSP_FILTER:-*BandBlock*:*Saturator*:SingleSine*:*ChainEquivalence*:*Oversampl*:*HalfBand*:*DelayLine*:*BlockLevels*:*FiniteGuard*}"
# Under ThreadSanitizer the host battery's create/destroy tests: instances of the built VST3 and LV2
# opened, prepared, run and freed one after another, sixteen at once, and on several threads. JUCE
# 7.0.5's Linux plug-in clients run the plug-in's own message thread and free an instance from the
# host's thread without stopping it, so the processor runs no timer while no editor exists. The rest
# of the battery (the editor tests meet a race inside JUCE's VST3 wrapper, which answers the host's
# size queries while that thread resizes the editor) runs with TSAN_HOST_FILTER='*'; an empty
# TSAN_HOST_FILTER= skips the battery.
TSAN_HOST_FILTER="${TSAN_HOST_FILTER-*ManyInstancesOpenAndClose*:*ThirtyTwoInstances*:*PreparingAgainWithoutRelease*}"

configure_and_build () {
    local build=$1 flags=$2
    shift 2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$flags" > /dev/null
    local start=$SECONDS
    ninja -C "$build" -j"$JOBS" "$@"
    echo "== $build built in $((SECONDS - start)) s"
}

run_suite () {
    local build=$1 filter=${3:-$UNIT_FILTER}
    local home; home=$(mktemp -d)
    local status=0
    # Timers, the preset folder and the editor need a home and (for the editor) a display.
    local runner=()
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
        runner=(xvfb-run -a -s "-screen 0 1920x1080x24")
    fi
    HOME="$home" "${runner[@]}" "$build/tests/kestrin_tests" --gtest_filter="$filter" || status=1
    if [ -n "$2" ]; then
        local host_exe
        host_exe=$(find "$build/tests/host" -type f -name kestrin_host_tests -perm -u+x | head -n1)
        "${runner[@]}" "$host_exe" --gtest_filter="$2" || status=1
    fi
    rm -rf "$home"
    return $status
}

suppressions="$ROOT/tests/sanitizers"
for kind in "${kinds[@]}"; do
    case "$kind" in
        tsan)
            tsan_targets=(kestrin_tests)
            [ -n "$TSAN_HOST_FILTER" ] && tsan_targets+=(kestrin_host_tests)
            configure_and_build build-tsan-all "-fsanitize=thread -g -O1 -fno-omit-frame-pointer" "${tsan_targets[@]}"
            export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$suppressions/tsan.supp ${TSAN_OPTIONS:-}"
            run_suite build-tsan-all "$TSAN_HOST_FILTER"
            echo "ThreadSanitizer: clean"
            ;;
        asan)
            # Set before the build too: the LV2 bundle's description is written by a program that
            # loads the sanitized plug-in.
            export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 strict_string_checks=1 detect_stack_use_after_return=1 ${ASAN_OPTIONS:-}"
            export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp ${LSAN_OPTIONS:-}"
            export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
            configure_and_build build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -g -O1 -fno-omit-frame-pointer" kestrin_tests kestrin_host_tests
            run_suite build-asan "$HOST_FILTER" "$UNIT_FILTER:$ASAN_DSP_FILTER"
            echo "AddressSanitizer and UndefinedBehaviorSanitizer: clean"
            ;;
        *) echo "unknown sanitizer '$kind' (tsan or asan)"; exit 2 ;;
    esac
done
