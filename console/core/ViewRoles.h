#pragma once
// The data roles the console's list models share with the views that show them.

#include <QtCore/qnamespace.h>

namespace harlune::core {

enum TViewRole : int {
  JobIdRole = Qt::UserRole + 1,     // int32: the row's record Id
  ImageIndexRole,                   // int32: image number of the cell, absent for none
  ForegroundRgbRole,                // uint32 0xRRGGBB, absent for the view's own colour
  WindowTextForegroundRole,         // true: the system's window-text colour
  BackgroundRgbRole,                // uint32 0xRRGGBB, absent for the view's own colour
  BoldRole,                         // true: bold font
};

}  // namespace harlune::core
