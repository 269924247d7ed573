#!/usr/bin/env bash
# Installs the dependencies, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DHARLUNE_WERROR=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${HARLUNE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 300
