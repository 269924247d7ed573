#pragma once
// Page controls that show one sheet at a time: the sheet of the chosen kind, every other hidden.

class QTabWidget;

namespace harlune::ui {

// Makes the sheet at the index the active and only visible one.
void ShowOnlySheet(QTabWidget& pages, int index);

}  // namespace harlune::ui
