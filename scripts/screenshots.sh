#!/bin/sh
# Pictures of every main-window page and chart type for a human look: builds the main-window
# benchmark program and runs its screenshot mode under a virtual X server (offscreen when
# xvfb-run is missing). The console starts against a database it fills itself, with a scripted
# login.
#   scripts/screenshots.sh [OUTPUT_FOLDER]   (default: screenshots/ below the build folder)
set -eu
cd "$(dirname "$0")/.."
build="${HARLUNE_BUILD_DIR:-build}"
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target mainwindow_bench
out="${1:-$build/screenshots}"
mkdir -p "$out"
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1400x1000x24" "$build/bench/mainwindow_bench/mainwindow_bench" --screenshots "$out"
else
  QT_QPA_PLATFORM=offscreen "$build/bench/mainwindow_bench/mainwindow_bench" --screenshots "$out"
fi
ls "$out"
