#!/usr/bin/env bash
# Installs the dependencies, builds, starts a local agent in the background and runs the console
# (it needs a desktop session); closing the console stops the agent.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export STATE_DIRECTORY="${STATE_DIRECTORY:-$PWD/build/agent-state}"
mkdir -p "$STATE_DIRECTORY"
build/agent/HarluneAgent --run &
agent=$!
trap 'kill "$agent" 2>/dev/null; wait "$agent" 2>/dev/null' EXIT
build/console/ui/HarluneAdmin
