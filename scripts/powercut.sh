#!/usr/bin/env bash
# The long power-cut check: scripts/powercut.sh [STATES] (default 10000)
# rebuilds that many states of the panel's stores as a power cut could leave
# them and checks each (tests/powercut/powercut.py; CI runs 200). Further
# arguments go to powercut.py (e.g. --panel-sample 100, --keep, --seed 2).
# Exits non-zero when any state fails; failing states stay in
# build/tests/powercut/long-run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

states=${1:-10000}
shift || true
install_missing_packages
configure >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target halcyr_powercut_trace powercut_driver halcyr-export HalcyrDryer
exec python3 "$HALCYR_ROOT/tests/powercut/powercut.py" --states "$states" \
    --trace-library "$BUILD_DIR/tests/powercut/halcyr_powercut_trace.so" \
    --driver "$BUILD_DIR/tests/powercut/powercut_driver" \
    --export "$BUILD_DIR/export/halcyr-export" \
    --panel "$BUILD_DIR/shell/HalcyrDryer" \
    --jobs "${HALCYR_POWERCUT_JOBS:-$(nproc)}" --progress 500 \
    --work "$BUILD_DIR/tests/powercut/long-run" "$@"
