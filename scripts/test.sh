#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on
# any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
install_browser_test_tools
build_all
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)" "$@"
