#pragma once
// Pictures of the main window while the start-up upgrades a database that the oldest console
// left, holding 100,000 results: the screen as the display shows it during the upgrade
// (database-upgrade-under-way.png) and the window once the start-up has gone on
// (database-upgrade-done.png).

#include "bench/mainwindow_bench/ModalPictures.h"

namespace harlune::bench {

// Runs on a database and settings file of its own.
void SaveUpgradeScreenshots(const TPictureFolder& pictures);

}  // namespace harlune::bench
