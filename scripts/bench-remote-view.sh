#!/usr/bin/env bash
# Whole-process CPU of the panel with the remote view on, against dryer-sim
# (and apart, that of the view's own web server process):
# with no one looking and while a phone fetches /screen.png once a second,
# first with the dryer stopped (the screen stays as it is), then running and
# unloading (the system picture moves, so most pictures are new). As the
# yardstick, a bare 640 x 480 window that repaints once a second. Each run
# lasts RUN_SECONDS (default 60). CPU time is user plus system time of all
# the process's threads, from /proc; the clock ticks it counts in miss much
# of work done in short bursts (a request served within a millisecond), so
# each figure also gives the threads' run time from the scheduler, in
# nanoseconds, and the busiest thread.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
BUILD_TYPE=Release BUILD_DIR=${BUILD_DIR%/}-release
build_targets HalcyrDryer dryer-sim bare_window

RUN_SECONDS=${RUN_SECONDS:-60}
TICKS=$(getconf CLK_TCK)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/halcyr-remote-bench.XXXXXX")
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# User plus system clock ticks of a process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Run time in nanoseconds of each thread of a process so far, by name.
run_ns() { for task in /proc/"$1"/task/*; do echo "$(tr ' ' _ < "$task/comm") $(cut -d' ' -f1 "$task/schedstat")"; done | sort; }

# The remote view's web server: a process of its own, the panel's child.
view_pid() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -m1 . || true; }

# CPU seconds `pid` used while `work` ran for RUN_SECONDS (and, for the
# panel, its remote view's process).
measure() {
    local pid=$1 before after ns_before ns_after view view_before=0 view_after=0
    shift
    view=$(view_pid "$pid")
    [ -n "$view" ] && view_before=$(cpu_ticks "$view")
    before=$(cpu_ticks "$pid")
    ns_before=$(run_ns "$pid")
    "$@"
    after=$(cpu_ticks "$pid")
    ns_after=$(run_ns "$pid")
    [ -n "$view" ] && view_after=$(cpu_ticks "$view" 2>/dev/null || echo "$view_before")
    awk -v t=$((after - before)) -v hz="$TICKS" -v s="$RUN_SECONDS" \
        'BEGIN { printf "%6.2f s CPU in %d s = %5.2f %% of one core", t / hz, s, 100 * t / hz / s }'
    join <(echo "$ns_before") <(echo "$ns_after") | awk -v s="$RUN_SECONDS" '
        { d = $3 - $2; total += d; if (d > most) { most = d; busiest = $1 } }
        END { printf "; run time %.3f s (%s %.3f s)", total / 1e9, busiest, most / 1e9 }'
    if [ -n "$view" ]; then
        awk -v t=$((view_after - view_before)) -v hz="$TICKS" 'BEGIN { printf "; view process %.2f s CPU", t / hz }'
    fi
}

just_wait() { sleep "$RUN_SECONDS"; }

# A phone's page asking for the screen once a second.
fetch_screen_every_second() {
    local end=$((SECONDS + RUN_SECONDS)) fetched=0
    while [ $SECONDS -lt $end ]; do
        curl -sf -b "$WORK/cookies" -o "$WORK/screen.png" "${URL}screen.png" && fetched=$((fetched + 1))
        sleep 1
    done
    echo "$fetched" > "$WORK/fetched"
}

# The same from a browser's page, which keeps its connection open between
# requests: one curl, one connection, a request a second.
fetch_screen_kept_alive() {
    local fetched
    curl -sf -b "$WORK/cookies" --rate 1/s -o "$WORK/screen-#1.png" "${URL}screen.png?n=[1-$RUN_SECONDS]" || true
    fetched=$(find "$WORK" -maxdepth 1 -name 'screen-*.png' | wc -l)
    rm -f "$WORK"/screen-*.png
    echo "$fetched" > "$WORK/fetched"
}

# The simulator takes its commands on a pipe this script holds open.
mkfifo "$WORK/sim.in"
"$BUILD_DIR/sim/dryer-sim" --pty "$WORK/link" --control "$WORK/sim.sock" < "$WORK/sim.in" > "$WORK/sim.log" 2>&1 &
PIDS+=($!)
exec 3> "$WORK/sim.in"
for _ in $(seq 50); do [ -e "$WORK/link" ] && break; sleep 0.1; done
printf 'bench-password-1\n' | "$BUILD_DIR/shell/HalcyrDryer" --set-web-password --root "$WORK/root" 2> /dev/null
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/shell/HalcyrDryer" --port "$WORK/link" --root "$WORK/root" --web 127.0.0.1:0 \
    < /dev/null > /dev/null 2> "$WORK/panel.log" &
PANEL=$!
PIDS+=($PANEL)
URL=
for _ in $(seq 100); do
    URL=$(grep -o 'http://[^ ]*' "$WORK/panel.log" || true)
    [ -n "$URL" ] && break
    sleep 0.1
done
[ -n "$URL" ] || { echo "the panel did not start its remote view:" >&2; cat "$WORK/panel.log" >&2; exit 1; }
curl -sf -c "$WORK/cookies" -o /dev/null -H "Origin: ${URL%/}" -d 'password=bench-password-1' "${URL}login" || true
sleep 10 # start-up done, the link running

echo "dryer stopped, no one looking:             $(measure "$PANEL" just_wait)"
echo "dryer stopped, a phone fetching 1/s:       $(measure "$PANEL" fetch_screen_every_second) ($(cat "$WORK/fetched") fetched)"
printf 'start\nunload-start\n' >&3
sleep 5
echo "dryer running, no one looking:             $(measure "$PANEL" just_wait)"
echo "dryer running, a phone fetching 1/s:       $(measure "$PANEL" fetch_screen_every_second) ($(cat "$WORK/fetched") fetched)"
echo "dryer running, 1/s on a kept connection:   $(measure "$PANEL" fetch_screen_kept_alive) ($(cat "$WORK/fetched") fetched)"
echo "dryer running, no one looking:             $(measure "$PANEL" just_wait)"

QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/bare_window" < /dev/null > /dev/null 2>&1 &
BARE=$!
PIDS+=($BARE)
sleep 2
echo "a bare window repainting once a second:    $(measure "$BARE" just_wait)"
exec 3>&-
