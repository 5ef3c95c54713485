#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang into build-fuzz/ and runs
# each for SECONDS (default 60) from its seed corpus, as many at once as
# there are cores (FUZZ_JOBS to change). A crash, a sanitizer report, a leak
# or a hang fails the run; the input that caused it is kept under
# build-fuzz/fuzz-findings/TARGET/ and its path printed. What the fuzzers
# learn is kept in build-fuzz/fuzz-corpus/TARGET/ and each run starts from
# it as well as from the seeds, so runs add up.
#
# --long is the run for hours on a shared machine: 3 targets at a time
# (FUZZ_JOBS still wins), SECONDS each. The table at the end gives each
# target's executions, their rate, the coverage reached (edges) and the
# size of its kept corpus.
# fuzz/options/TARGET holds extra libFuzzer flags of a target, one a line
# (boot_reply takes long inputs).
#
#   scripts/fuzz.sh [--long] [SECONDS] [TARGET...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

long=0
if [ "${1:-}" = --long ]; then
    long=1
    shift
fi
seconds=${1:-60}
shift || true
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: scripts/fuzz.sh [--long] [SECONDS] [TARGET...]" >&2
    exit 2
fi

install_missing_packages
FUZZ_DIR=${FUZZ_BUILD_DIR:-$HALCYR_ROOT/build-fuzz}
cmake -S "$HALCYR_ROOT" -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DHALCYR_FUZZ=ON -DHALCYR_BUILD_TESTS=OFF -DHALCYR_BUILD_BENCH=OFF >/dev/null
cmake --build "$FUZZ_DIR" --target fuzzers --parallel

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in "$HALCYR_ROOT"/fuzz/corpus/*/; do
        targets+=("$(basename "$seeds")")
    done
fi

logs=$FUZZ_DIR/fuzz-logs
rm -rf "$logs"
mkdir -p "$logs"

run_target() {
    local name=$1
    local program=$FUZZ_DIR/fuzz/fuzz_$name
    local corpus=$FUZZ_DIR/fuzz-corpus/$name
    local findings=$FUZZ_DIR/fuzz-findings/$name/
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings")
    [ -f "$HALCYR_ROOT/fuzz/dict/$name.dict" ] && options+=(-dict="$HALCYR_ROOT/fuzz/dict/$name.dict")
    if [ -f "$HALCYR_ROOT/fuzz/options/$name" ]; then
        local flag
        while read -r flag; do
            [ -n "$flag" ] && options+=("$flag")
        done <"$HALCYR_ROOT/fuzz/options/$name"
    fi
    mkdir -p "$corpus" "$findings"
    local status=0
    "$program" "${options[@]}" "$corpus" "$HALCYR_ROOT/fuzz/corpus/$name" >"$logs/$name.log" 2>&1 || status=$?
    echo "$status" >"$logs/$name.status"
}

# The file targets write a file per input: keep them off the disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

if [ "$long" = 1 ]; then
    jobs=${FUZZ_JOBS:-3}
else
    jobs=${FUZZ_JOBS:-$(nproc)}
fi
echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
for name in "${targets[@]}"; do
    if [ ! -x "$FUZZ_DIR/fuzz/fuzz_$name" ]; then
        echo "no fuzz program for corpus fuzz/corpus/$name" >&2
        exit 1
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_target "$name" &
done
wait

failed=0
printf '%-20s %12s %8s %8s %8s  %s\n' TARGET RUNS RUNS/S COVERAGE CORPUS RESULT
for name in "${targets[@]}"; do
    log=$logs/$name.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    # The edges reached, from libFuzzer's last progress line.
    cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
    corpus=$(find "$FUZZ_DIR/fuzz-corpus/$name" -type f 2>/dev/null | wc -l)
    if [ "$(cat "$logs/$name.status")" = 0 ]; then
        result=ok
    else
        result=FAILED
        failed=1
    fi
    printf '%-20s %12s %8s %8s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "$corpus" "$result"
done

if [ "$failed" -ne 0 ]; then
    for name in "${targets[@]}"; do
        [ "$(cat "$logs/$name.status")" = 0 ] && continue
        echo
        echo "== $name (whole log: $logs/$name.log)"
        grep -E -m1 -A30 'check failed|runtime error|^==[0-9]+==ERROR|ERROR: libFuzzer|ALARM' "$logs/$name.log" || tail -30 "$logs/$name.log"
        input=$(sed -n 's/.*Test unit written to //p' "$logs/$name.log" | tail -1)
        [ -n "$input" ] && echo "Reproduce: $FUZZ_DIR/fuzz/fuzz_$name $input"
    done
    exit 1
fi
