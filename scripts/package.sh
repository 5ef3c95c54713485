#!/usr/bin/env bash
# Builds the Debian packages halcyr-dryer and halcyr-dryer-sim into
# build/packages/ (or $BUILD_DIR/packages): installs what is missing,
# builds the programs and their man pages, and runs cpack.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
build_targets HalcyrDryer halcyr_remote_module bootloader halcyr-export dryer-sim halcyr_man_pages halcyr_doc_panel halcyr_doc_sim
cd "$BUILD_DIR"
cpack -G DEB
ls -1 "$BUILD_DIR"/packages/*.deb
