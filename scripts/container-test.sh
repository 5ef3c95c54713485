#!/usr/bin/env bash
# Installs the Debian packages (scripts/package.sh) in a Debian 12 container
# that boots systemd (systemd-nspawn over a debootstrap tree, made once
# under $HALCYR_CONTAINER_DIR, default /var/tmp/halcyr-container, and
# copied for each run) and runs the service for real: the unit starts and
# stays up past its watchdog, a frozen panel is killed and restarted, the
# bootloader's unit takes over and hands back, an upgrade keeps the panel
# root and restarts the panel, remove keeps the data and purge deletes it.
# The panel runs offscreen against dryer-sim (halcyr-dryer-sim) in the
# container. Needs root, a Debian mirror, debootstrap and systemd-container.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ct_dir=${HALCYR_CONTAINER_DIR:-/var/tmp/halcyr-container}
image=$ct_dir/image
machine=$ct_dir/machine
mirror=${HALCYR_DEBIAN_MIRROR:-http://deb.debian.org/debian}
panel_deb=$(ls "$BUILD_DIR"/packages/halcyr-dryer_*.deb)
sim_deb=$(ls "$BUILD_DIR"/packages/halcyr-dryer-sim_*.deb)

step() { printf '\n== %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

if [ ! -x "$image/lib/systemd/systemd" ]; then
    step "debootstrap into $image"
    rm -rf "$image"
    debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus bookworm "$image" "$mirror"
fi
# nspawn keeps mount propagation folders under /run/systemd/nspawn and
# removes them only from a tmpfs: give it one where /run is not.
mkdir -p /run/systemd/nspawn
if [ "$(stat -f -c %T /run/systemd/nspawn)" != tmpfs ]; then
    mount -t tmpfs tmpfs /run/systemd/nspawn
fi
# --keep-unit: no service manager on the host to make a scope for it.
nspawn_options=(-q --register=no --keep-unit)
rm -rf "$machine"
cp -a "$image" "$machine"
cp "$panel_deb" "$sim_deb" "$machine/root/"

step "install the packages (apt pulls their dependencies)"
systemd-nspawn "${nspawn_options[@]}" -D "$machine" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "/root/$(basename "$panel_deb")" "/root/$(basename "$sim_deb")" >/dev/null

# No screen and no dryer in the container: the panel runs offscreen on
# dryer-sim, as the service user so that it may open the pseudo-terminal.
sed -i -e 's|^HALCYR_PORT=.*|HALCYR_PORT=/run/halcyr-sim/link|' -e 's|^#QT_QPA_PLATFORM=.*|QT_QPA_PLATFORM=offscreen|' \
    "$machine/etc/default/halcyr-dryer"
cat > "$machine/etc/systemd/system/dryer-sim.service" <<'UNIT'
[Service]
User=halcyr
RuntimeDirectory=halcyr-sim
RuntimeDirectoryPreserve=yes
ExecStart=/usr/bin/dryer-sim --pty /run/halcyr-sim/link --log-frames /run/halcyr-sim/frames.log
UNIT
mkdir -p "$machine/etc/systemd/system/halcyr-dryer.service.d"
printf '[Unit]\nWants=dryer-sim.service\nAfter=dryer-sim.service\n' > "$machine/etc/systemd/system/halcyr-dryer.service.d/sim.conf"

step "boot the container"
systemd-nspawn "${nspawn_options[@]}" -b -D "$machine" > "$ct_dir/console.log" 2>&1 &
nspawn=$!
leader=""
for _ in $(seq 100); do
    for pid in $(pgrep -x systemd || true); do
        if grep -q "^NSpid:.*[[:space:]]1$" "/proc/$pid/status" 2>/dev/null && [ "$(ps -o ppid= -p "$pid" | tr -d ' ')" = "$nspawn" ]; then
            leader=$pid
        fi
    done
    [ -n "$leader" ] && break
    sleep 0.2
done
[ -n "$leader" ] || fail "the container did not boot (see $ct_dir/console.log)"
in_ct() { nsenter -t "$leader" -m -u -i -n -p -- "$@"; }
cleanup() { kill -s RTMIN+4 "$leader" 2>/dev/null || true; wait "$nspawn" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 150); do
    state=$(in_ct systemctl is-system-running 2>/dev/null || true)
    [ "$state" = running ] || [ "$state" = degraded ] && break
    sleep 0.2
done
show() { in_ct systemctl show -P "$2" "$1"; }
wait_for() { # SECONDS DESCRIPTION COMMAND...
    local seconds=$1 what=$2
    shift 2
    for _ in $(seq $((seconds * 5))); do
        "$@" && return 0
        sleep 0.2
    done
    fail "$what"
}
active() { [ "$(show "$1" ActiveState)" = active ]; }

step "the service runs at boot and polls the board"
wait_for 30 "halcyr-dryer.service is not active" active halcyr-dryer.service
first_pid=$(show halcyr-dryer.service MainPID)
frames() { in_ct stat -c %s /run/halcyr-sim/frames.log 2>/dev/null || echo 0; }
f0=$(frames)
sleep 2
[ "$(frames)" -gt "$f0" ] || fail "the panel does not poll dryer-sim"
in_ct journalctl -u halcyr-dryer.service -b --no-pager | tail -5

step "it outlives its watchdog (WatchdogSec=$(show halcyr-dryer.service WatchdogUSec))"
sleep 20
[ "$(show halcyr-dryer.service MainPID)" = "$first_pid" ] || fail "the panel was restarted while it ran"
[ "$(show halcyr-dryer.service NRestarts)" = 0 ] || fail "NRestarts is not 0"

step "a frozen panel is killed by the watchdog and started again"
in_ct systemctl kill --kill-whom=main -s STOP halcyr-dryer.service
restarted() { [ "$(show halcyr-dryer.service NRestarts)" = 1 ] && active halcyr-dryer.service; }
wait_for 40 "the frozen panel was not restarted" restarted
in_ct journalctl -u halcyr-dryer.service -b --no-pager | grep -i watchdog | tail -2

step "the bootloader's unit takes the screen, and hands it back however it ends"
for ending in TERM KILL; do
    in_ct systemctl start halcyr-dryer-bootloader.service
    ! active halcyr-dryer.service || fail "the panel still runs beside the bootloader"
    active halcyr-dryer-bootloader.service || fail "the bootloader does not run"
    in_ct systemctl kill -s "$ending" halcyr-dryer-bootloader.service
    wait_for 20 "the panel did not come back after the bootloader ended (SIG$ending)" active halcyr-dryer.service
    ! active halcyr-dryer-bootloader.service || fail "the bootloader still runs beside the panel"
    echo "bootloader ended by SIG$ending: the panel is back"
done

step "an upgrade keeps the panel root and restarts the panel"
in_ct sh -c 'echo kept > /var/lib/halcyr-dryer/upgrade-mark; chown halcyr: /var/lib/halcyr-dryer/upgrade-mark'
before=$(show halcyr-dryer.service MainPID)
in_ct env DEBIAN_FRONTEND=noninteractive dpkg -i "/root/$(basename "$panel_deb")" >/dev/null
wait_for 30 "the panel is not running after the upgrade" active halcyr-dryer.service
[ "$(show halcyr-dryer.service MainPID)" != "$before" ] || fail "the upgrade did not restart the panel"
in_ct test -f /var/lib/halcyr-dryer/upgrade-mark || fail "the upgrade lost the panel root"

step "remove keeps the data, purge deletes it"
in_ct env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq halcyr-dryer >/dev/null
in_ct test -f /var/lib/halcyr-dryer/upgrade-mark || fail "remove deleted the panel root"
[ "$(show halcyr-dryer.service ActiveState)" != active ] || fail "the panel runs after remove"
in_ct env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq halcyr-dryer >/dev/null
if in_ct test -e /var/lib/halcyr-dryer; then fail "purge left /var/lib/halcyr-dryer"; fi

step "all container checks passed"
