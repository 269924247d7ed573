#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the agent in the foreground (Ctrl+C stops it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export STATE_DIRECTORY="${STATE_DIRECTORY:-$PWD/build/agent-state}"
exec build/agent/HarluneAgent --run
