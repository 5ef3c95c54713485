#!/usr/bin/env bash
# Builds and runs the benchmarks of bench/. Extra arguments go to each
# benchmark program (e.g. --benchmark_filter=Decode).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
BUILD_TYPE=Release BUILD_DIR=${BUILD_DIR%/}-release
build_all
for bench in "$BUILD_DIR"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" "$@"
done
