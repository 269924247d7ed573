#pragma once
// Pictures of every dialog and wizard page of the console, each filled with sample values.

#include "bench/mainwindow_bench/ModalPictures.h"
#include "console/ui/MainWindow.h"

namespace harlune::bench {

// Opens each dialog over the started main window (with its settings block and its database, which
// holds a job of every type) as the console does, saves a PNG of it, or of each of its pages, into
// the folder and closes it again with Cancel. Raises when a dialog does not open or a picture
// cannot be written.
void SaveDialogScreenshots(ui::TfrmMain& window, const TPictureFolder& pictures);

}  // namespace harlune::bench
