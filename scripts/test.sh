#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the remote
# view's tests again in a build checked for memory errors and undefined
# behaviour (HALCYR_SANITIZE_REMOTE=0 leaves that out), and every fuzz
# program for a short while (HALCYR_FUZZ_SECONDS, default 20; 0 leaves
# fuzzing out). Arguments pick tests for ctest and leave out both. Exits
# non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
install_browser_test_tools
install_test_locale
build_all
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)" "$@"

# The remote view answers anyone who can reach the panel: a memory fault
# there must fail the run even where it happens to work in the optimised
# build. Only its side is built (the panel it runs in, dryer-sim and its
# tests), at -O1 with line tables, which keeps the extra time to minutes.
if [ $# -eq 0 ] && [ "${HALCYR_SANITIZE_REMOTE:-1}" != 0 ]; then
    sanitize_dir=${SANITIZE_BUILD_DIR:-$HALCYR_ROOT/build-asan}
    started=$SECONDS
    cmake -S "$HALCYR_ROOT" -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
        -DHALCYR_SANITIZE=ON -DHALCYR_BUILD_BENCH=OFF >/dev/null
    cmake --build "$sanitize_dir" --parallel --target remote_tests remote_qt_tests e2e_remote_tests
    (cd "$sanitize_dir" && LSAN_OPTIONS="suppressions=$HALCYR_ROOT/scripts/lsan-suppressions.txt" \
        ctest --output-on-failure --timeout 300 --parallel "$(nproc)" -R remote)
    echo "The remote view under AddressSanitizer and UndefinedBehaviorSanitizer: $((SECONDS - started)) s"
fi

fuzz_seconds=${HALCYR_FUZZ_SECONDS:-20}
if [ $# -eq 0 ] && [ "$fuzz_seconds" != 0 ]; then
    "$HALCYR_ROOT/scripts/fuzz.sh" "$fuzz_seconds"
fi
