#pragma once
// The login dialog: only a login that passes the check closes it with OK.

#include <QLineEdit>

#include "console/core/LoginRules.h"
#include "console/ui/CheckedDialog.h"

namespace harlune::ui {

class TfrmHLLogIn : public TCheckedDialog {
  Q_OBJECT
 public:
  explicit TfrmHLLogIn(IMessageBoxes& boxes, QWidget* parent = nullptr);
  // On OK user holds the logged-in user as stored; otherwise it is unchanged. iterations: the
  // cost of the hash that replaces a plain stored password (tests use a small one).
  int Execute(model::TDBInterface& db, model::THLUser& user, int32_t iterations = model::kPasswordIterations);

 private:
  core::TCheckResult CheckFields() override;

  model::TDBInterface* Database = nullptr;
  model::THLUser LoggedIn;
  int32_t Iterations = model::kPasswordIterations;
  QLineEdit* edtLogin;
  QLineEdit* edtPassword;
};

}  // namespace harlune::ui
