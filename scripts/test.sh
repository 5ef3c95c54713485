#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then every fuzz
# program for a short while (HALCYR_FUZZ_SECONDS, default 20; 0 leaves
# fuzzing out, as do arguments, which pick tests for ctest). Exits non-zero
# on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
install_browser_test_tools
install_test_locale
build_all
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)" "$@"

fuzz_seconds=${HALCYR_FUZZ_SECONDS:-20}
if [ $# -eq 0 ] && [ "$fuzz_seconds" != 0 ]; then
    "$HALCYR_ROOT/scripts/fuzz.sh" "$fuzz_seconds"
fi
