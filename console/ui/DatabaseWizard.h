#pragma once
// The database wizard: create a new database or connect to an existing one. Neither option is
// chosen when it opens; clicking an option's description chooses it.

#include <QRadioButton>

#include "console/core/RecordDialogRules.h"
#include "console/ui/CheckedDialog.h"

namespace harlune::ui {

class TfrmDBWizard : public TCheckedDialog {
  Q_OBJECT
 public:
  explicit TfrmDBWizard(IMessageBoxes& boxes, QWidget* parent = nullptr);
  // On OK createNew tells whether "Create new database" was chosen; otherwise it is left alone.
  int Execute(bool& createNew);

 private:
  core::TCheckResult CheckFields() override;

  QRadioButton* rbCreateNew;
  QRadioButton* rbConnect;
  TClickableLabel* lblCreateInfo;
  TClickableLabel* lblConnectInfo;
};

}  // namespace harlune::ui
