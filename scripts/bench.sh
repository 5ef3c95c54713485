#!/usr/bin/env bash
# Builds and runs the benchmarks of bench/. Extra arguments go to each
# benchmark program (e.g. --benchmark_filter=Decode). A first argument
# without a leading dash names the one benchmark to run, with the rest as
# its arguments: scripts/bench.sh panel --seconds 60 --platform offscreen
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

only=
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    only=bench_${1#bench_}
    shift
fi

install_missing_packages
BUILD_TYPE=Release BUILD_DIR=${BUILD_DIR%/}-release
build_all
if [ -n "$only" ]; then
    if [ ! -x "$BUILD_DIR/bench/$only" ]; then
        echo "no benchmark $only in $BUILD_DIR/bench" >&2
        exit 2
    fi
    exec "$BUILD_DIR/bench/$only" "$@"
fi
for bench in "$BUILD_DIR"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" "$@"
done
