#!/usr/bin/env bash
# Screenshots of the panel in fixed states (dryer stopped and running, the
# plenum layouts, graph, batch, warning, the menus) from two build trees,
# compared pixel for pixel: for a change that is meant to leave the screens
# as they were. Usage:
#
#   scripts/compare-screens.sh OLD_BUILD_DIR [NEW_BUILD_DIR]
#
# NEW_BUILD_DIR defaults to build/ (built first); OLD_BUILD_DIR is any tree
# with shell/HalcyrDryer, e.g. one built from an earlier commit with
# `git archive COMMIT | tar -x -C /tmp/old` and scripts/setup.sh there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

if [ $# -lt 1 ] || [ ! -x "$1/shell/HalcyrDryer" ]; then
    echo "usage: $0 OLD_BUILD_DIR [NEW_BUILD_DIR]  (OLD_BUILD_DIR/shell/HalcyrDryer must exist)" >&2
    exit 2
fi
old=$(cd "$1" && pwd)
new=${2:-$BUILD_DIR}
if [ $# -lt 2 ]; then
    build_targets HalcyrDryer panel_screens
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/halcyr-screens.XXXXXX")
"$new/bench/panel_screens" shoot "$old/shell/HalcyrDryer" "$out/old"
"$new/bench/panel_screens" shoot "$new/shell/HalcyrDryer" "$out/new" "$out/old"
echo "Shots in $out/old and $out/new"
"$new/bench/panel_screens" compare "$out/old" "$out/new"
