#include "console/ui/OneSheetTabs.h"

#include <QTabWidget>

namespace harlune::ui {

void ShowOnlySheet(QTabWidget& pages, int index) {
  pages.setTabVisible(index, true);
  pages.setCurrentIndex(index);  // before the others hide, so that the active sheet never moves
  for (int i = 0; i < pages.count(); ++i) {
    if (i != index) pages.setTabVisible(i, false);
  }
}

}  // namespace harlune::ui
