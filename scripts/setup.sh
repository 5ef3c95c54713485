#!/usr/bin/env bash
# Installs the missing Debian packages of scripts/packages.txt and builds
# into build/ (or $BUILD_DIR). Sourced by the other scripts.
set -euo pipefail

HALCYR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$HALCYR_ROOT/build}

install_missing_packages() {
    local wanted=() missing=()
    mapfile -t wanted < <(grep -v '^\s*#' "$HALCYR_ROOT/scripts/packages.txt" | sed '/^\s*$/d')
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The remote view's browser test drives chromium with playwright-core from
# npm: node and npm from Debian when the machine has none, then the package
# pinned in tests/e2e/browser/package-lock.json (npm ci, never a newer one).
install_browser_test_tools() {
    local dir="$HALCYR_ROOT/tests/e2e/browser"
    if ! command -v npm >/dev/null 2>&1; then
        echo "Installing: nodejs npm"
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
    fi
    if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
        (cd "$dir" && npm ci --no-audit --no-fund)
    fi
}

# The history export's test runs under a German locale, to show that its
# month names and AM/PM stay English: enable de_DE.UTF-8 in /etc/locale.gen
# and generate it (Debian package locales), once.
install_test_locale() {
    locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
    echo "Generating the de_DE.UTF-8 locale"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    if grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen; then
        "${sudo[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo[@]}" locale-gen --keep-existing
}

configure() {
    cmake -S "$HALCYR_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
}

# Everything: the programs, the tests and the benchmarks.
build_all() {
    configure "$@"
    cmake --build "$BUILD_DIR" --parallel
}

# Only the named targets and what they need, e.g. build_targets dryer-sim.
build_targets() {
    configure
    cmake --build "$BUILD_DIR" --parallel --target "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    install_missing_packages
    install_browser_test_tools
    install_test_locale
    build_all "$@"
fi
