#!/usr/bin/env bash
# Installs what is missing, builds, and runs the panel against the simulator.
# Until the panel window exists this starts dryer-sim on a pseudo-terminal
# and says how to connect to it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
build_all

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/halcyr-run.XXXXXX")
link="$run_dir/dryer-link"
cat <<MSG

dryer-sim is starting on a pseudo-terminal:
  device      $link
  control     $run_dir/dryer-sim.sock
  frame log   $run_dir/frames.log
Connect the panel with:  HalcyrDryer --port $link
Type simulator commands here ('help' lists them, 'quit' ends it).

MSG
exec "$BUILD_DIR/sim/dryer-sim" --pty "$link" --control "$run_dir/dryer-sim.sock" \
    --log-frames "$run_dir/frames.log" --scenario "$HALCYR_ROOT/sim/scenarios/demo.txt" "$@"
