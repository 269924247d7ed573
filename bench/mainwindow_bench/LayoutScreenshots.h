#pragma once
// Pictures of the main window's layout as a user meets it: the first start at the settings' default
// size, the same window 700 pixels wide, a disk job at 1280 by 860 pixels, and that window started
// again after File > Exit, with the split of the disk page restored.

#include "bench/mainwindow_bench/ModalPictures.h"

namespace harlune::bench {

// Runs on a database and settings file of its own; prints the stored disk split of each closing.
void SaveLayoutScreenshots(const TPictureFolder& pictures);

}  // namespace harlune::bench
