#!/bin/sh
# Pictures of the console for a human look: builds the main-window benchmark program and runs its
# screenshot mode under a virtual X server (offscreen when xvfb-run is missing). The console starts
# against a database it fills itself, with a scripted login. Saved are every main-window page
# (page-N.png) and chart type (chart-type-N.png), a disk chart of 100,000 results
# (chart-100000-results.png), the charts at the window's default size, at 700 and 663 pixels across
# and at 1280x860 (chart-size-*.png: yes/no charts of 300 and 100,000 results, points at zero and at
# the newest edge, short labels, a drawing made narrow after it was drawn), and every dialog and wizard page filled with
# sample values, each opened as the console opens it and closed with Cancel: the job dialog when it
# opens for a new job and for each job type in add and edit mode (dialog-job-add.png,
# dialog-job-add-type-N.png, dialog-job-type-N.png, dialog-job-copy.png), the alarm rule dialog
# for each type with a sheet (dialog-alarmrule-type-N.png), every settings page and the first-start
# mode (dialog-settings-page-N.png, dialog-settings-first-start.png), the database wizard, the agent,
# filter, user, console PC, login, tips and about dialogs, and the four pages of the agent
# deployment wizard, its remote page checking the ping and its upgrade opening (dialog-deploy-page-N.png,
# dialog-deploy-checking.png, dialog-deploy-upgrade.png),
# and the screen of the job dialog's Help with no browser (dialog-help-without-browser.png).
# The layout pictures start a console of their own at the settings' default size
# (layout-first-start-default-size.png, and with a filter chosen layout-default-size-filter-chosen.png),
# widen it to 700 pixels (layout-700px-wide.png), show a disk job at 1280 by 860
# (layout-1280x860-before-exit.png), leave by File > Exit and start again
# (layout-restored-disk-split-after-restart.png, the split of the disk page as it was left); back at
# the default size a new job answers once and a job with results is deleted through the question
# box (delete-job-with-results-selected.png, delete-job-after.png), and jobs of 250-character names
# without a blank are selected at 798 and 1400 pixels across (layout-long-name-*.png). Last, a console
# starts on a database of the oldest schema holding 100,000 results: the screen while the start-up
# upgrades it (database-upgrade-under-way.png) and the window after (database-upgrade-done.png);
# these two alone: mainwindow_bench --upgrade-screenshots FOLDER.
#   scripts/screenshots.sh [OUTPUT_FOLDER]   (default: screenshots/ below the build folder)
set -eu
cd "$(dirname "$0")/.."
build="${HARLUNE_BUILD_DIR:-build}"
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target mainwindow_bench
out="${1:-$build/screenshots}"
mkdir -p "$out"
for mode in --screenshots --upgrade-screenshots; do
  if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1400x1000x24" "$build/bench/mainwindow_bench/mainwindow_bench" "$mode" "$out"
  else
    QT_QPA_PLATFORM=offscreen "$build/bench/mainwindow_bench/mainwindow_bench" "$mode" "$out"
  fi
done
ls "$out"
