#pragma once
// The user dialog. It never shows a stored password: both password fields start empty, and in
// edit mode leaving both empty keeps the stored password.

#include <QCheckBox>
#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "console/core/UserDialogRules.h"
#include "console/ui/CheckedDialog.h"

namespace harlune::ui {

class TfrmUserProperties : public TCheckedDialog {
  Q_OBJECT
 public:
  explicit TfrmUserProperties(IMessageBoxes& boxes, QWidget* parent = nullptr);
  // Whether a user other than the one of that Id (-1 for a new user) has the login; OK refuses
  // such a login. Unset: not tested.
  using TLoginInUse = std::function<bool(const std::string& login, int32_t userId)>;
  void SetLoginInUse(TLoginInUse loginInUse) { LoginInUse = std::move(loginInUse); }
  // mode: 0 add (also the first user), 1 edit; returns the modal result. iterations: the
  // password hash's cost (tests use a small one).
  int Execute(int mode, model::THLUser& user, int32_t iterations = model::kPasswordIterations);

 private:
  core::TCheckResult CheckFields() override;
  core::TUserFields Fields() const;

  int Mode = core::DialogModeAdd;
  int32_t UserId = -1;
  TLoginInUse LoginInUse;
  QLineEdit* edtLoginName;
  QLineEdit* edtFullName;
  QLineEdit* edtEmail;
  QCheckBox* chkCanReadWrite;
  QLineEdit* edtPassword;
  QLineEdit* edtPasswordConfirm;
};

}  // namespace harlune::ui
