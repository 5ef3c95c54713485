#!/usr/bin/env bash
# Installs what is missing, builds, and runs the panel against the simulator:
# dryer-sim on a pseudo-terminal with the demo scenario, HalcyrDryer on it.
# On a desktop the panel opens a window; without a display it runs on a
# virtual display, saves a screenshot of the home screen and prints its path.
# Extra arguments go to HalcyrDryer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
# The two programs it runs, not the tests: the panel shows sooner on a fresh clone.
build_targets dryer-sim HalcyrDryer

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/halcyr-run.XXXXXX")
link="$run_dir/dryer-link"
"$BUILD_DIR/sim/dryer-sim" --pty "$link" --control "$run_dir/dryer-sim.sock" \
    --log-frames "$run_dir/frames.log" --scenario "$HALCYR_ROOT/sim/scenarios/demo.txt" \
    </dev/null 2>"$run_dir/dryer-sim.log" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.1; done

cat <<MSG
dryer-sim runs on $link (control socket $run_dir/dryer-sim.sock,
frame log $run_dir/frames.log, its messages in $run_dir/dryer-sim.log).
Drive it while the panel runs, e.g.:
  echo 'warning 14 5' | socat - UNIX-CONNECT:$run_dir/dryer-sim.sock
MSG

panel=("$BUILD_DIR/shell/HalcyrDryer" --port "$link" --root "${HALCYR_ROOT_DIR:-$run_dir/root}")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "${panel[@]}" "$@"
else
    shot="$run_dir/home-screen.png"
    echo "No display: running the panel on a virtual display for a screenshot."
    xvfb-run -a -s "-screen 0 640x480x24" "${panel[@]}" --screenshot "$shot" --screenshot-delay 8 "$@"
    echo "Screenshot of the home screen: $shot"
fi
