// The main window while the start-up upgrades an older database: its panes are covered by a
// notice that says so, and only the actions that need no database are offered, while the window
// goes on painting.

#include "console/core/AdminTexts.h"
#include "console/ui/MainWindow.h"

namespace harlune::ui {

void TfrmMain::ShowDatabaseUpgrade(bool underway) {
  delete UpgradeNotice;
  UpgradeNotice = nullptr;
  if (underway) {
    const std::string_view text = core::text::kUpgradingDatabase;
    UpgradeNotice = new TCoveringNotice(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), *psVertical);
  }
  psVertical->setEnabled(!underway);  // no key reaches a list beneath the notice
  UpdateActionEnabling();
}

}  // namespace harlune::ui
