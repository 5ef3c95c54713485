#!/usr/bin/env bash
# Builds the contact-sheet program and draws every bitmap of the panel with
# its id, size and description on one PNG, to check the artwork by eye.
# Usage: scripts/contact-sheet.sh [OUT.png]   (default: build/contact-sheet.png)
# Uses the build folder $BUILD_DIR (default build/), configuring it if needed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

out=${1:-$BUILD_DIR/contact-sheet.png}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$HALCYR_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$BUILD_DIR" --target contact-sheet >/dev/null
mkdir -p "$(dirname "$out")"
# The program prints the path it wrote.
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/resources/contact-sheet" "$out"
