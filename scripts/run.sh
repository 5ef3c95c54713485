#!/usr/bin/env bash
# Installs what is missing, builds, and runs the panel against the simulator:
# dryer-sim on a pseudo-terminal with the demo scenario, HalcyrDryer on it.
# On a desktop the panel opens a window; without a display it runs on a
# virtual display, saves a screenshot of the home screen and prints its path.
# Extra arguments go to HalcyrDryer. HALCYR_MQTT_DEMO=1 also starts a
# mosquitto broker on a free loopback port (password file and ACL made here)
# and has the panel publish to it as dryer "demo"; what it publishes goes to
# mqtt.log beside the other files.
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

root_dir="${HALCYR_ROOT_DIR:-$run_dir/root}"
panel=("$BUILD_DIR/shell/HalcyrDryer" --port "$link" --root "$root_dir")
if [ "${HALCYR_MQTT_DEMO:-0}" = 1 ]; then
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    mosquitto_passwd -c -b "$run_dir/broker-passwords" demo demo-password
    mosquitto_passwd -b "$run_dir/broker-passwords" watcher watcher-password
    printf 'user watcher\ntopic read #\n\npattern write halcyr/%%u/#\npattern write homeassistant/+/%%u/#\n' >"$run_dir/broker-acl"
    {
        echo "listener $port 127.0.0.1"
        echo "allow_anonymous false"
        echo "password_file $run_dir/broker-passwords"
        echo "acl_file $run_dir/broker-acl"
        if [ "$(id -u)" = 0 ]; then echo "user root"; fi
    } >"$run_dir/broker.conf"
    "$(command -v mosquitto || echo /usr/sbin/mosquitto)" -c "$run_dir/broker.conf" 2>"$run_dir/broker.log" &
    broker_pid=$!
    sleep 0.5
    mosquitto_sub -p "$port" -u watcher -P watcher-password -t 'halcyr/#' -t 'homeassistant/#' -v >"$run_dir/mqtt.log" 2>&1 &
    sub_pid=$!
    trap 'kill $sim_pid $broker_pid $sub_pid 2>/dev/null || true' EXIT
    printf 'demo\ndemo-password\n' | "${panel[@]}" --set-mqtt-password
    panel+=(--mqtt "mqtt://127.0.0.1:$port" --dryer-id demo --mqtt-discovery)
    echo "mosquitto on port $port; the panel publishes as dryer demo, watched into $run_dir/mqtt.log"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "${panel[@]}" "$@"
else
    shot="$run_dir/home-screen.png"
    echo "No display: running the panel on a virtual display for a screenshot."
    xvfb-run -a -s "-screen 0 640x480x24" "${panel[@]}" --screenshot "$shot" --screenshot-delay 8 "$@"
    echo "Screenshot of the home screen: $shot"
fi
