#!/usr/bin/env bash
# Installs the dependencies, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DHARLUNE_WERROR=ON
export QT_QPA_PLATFORM=offscreen
# The embedded Firebird engine's locks of this run stay in a folder of its own, root or not, so a
# test process killed at the wrong moment never holds up another embedded user of this PC.
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  FIREBIRD_LOCK="$(mktemp -d "${TMPDIR:-/tmp}/harlune-fblock-XXXXXX")"
  export FIREBIRD_LOCK
  trap 'rm -rf "$FIREBIRD_LOCK"' EXIT
fi
ctest --test-dir "${HARLUNE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 300
