/*
 * Edits one user record in a form dialog. Execute fills the widgets from the user, runs the
 * dialog, and on acceptance applies the fields back to the user with the given iteration count.
 * Both password boxes are cleared before and after each run, so no password stays in the widgets
 * between uses. CheckFields, which TCheckedDialog calls, validates the fields by mode and, when a
 * LoginInUse callback is set, checks the login together with the edited user's id.
 */
#include "console/ui/UserPropertiesDialog.h"

#include "console/core/FieldColumns.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace harlune::ui {

TfrmUserProperties::TfrmUserProperties(IMessageBoxes& boxes, QWidget* parent)
    : TCheckedDialog(boxes, "html/hs60.htm", parent) {
  setObjectName(QtText(core::kUserDialogForm));
  setWindowTitle(QStringLiteral("User Properties"));
  auto* form = new QFormLayout;
  Body()->addLayout(form);
  edtLoginName = AddLineEdit(this, form, QStringLiteral("Login"), "edtLoginName");
  edtFullName = AddLineEdit(this, form, QStringLiteral("Full Name"), "edtFullName");
  edtEmail = AddLineEdit(this, form, QStringLiteral("Email"), "edtEmail");
  WideEnoughFor(edtEmail, QString::fromLatin1(kOrdinaryEmailAddress));
  chkCanReadWrite = AddCheckBox(this, form, QStringLiteral("Can read/write"), "chkCanReadWrite");
  edtPassword = AddLineEdit(this, form, QStringLiteral("Password"), "edtPassword");
  edtPasswordConfirm = AddLineEdit(this, form, QStringLiteral("Confirm password"), "edtPasswordConfirm");
  edtPassword->setEchoMode(QLineEdit::Password);
  edtPasswordConfirm->setEchoMode(QLineEdit::Password);
  // A fixed size constraint locks the dialog to its layout's size hint, so it cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

int TfrmUserProperties::Execute(int mode, model::THLUser& user, int32_t iterations) {
  Mode = mode;
  // The id is kept for CheckFields, which passes it to LoginInUse along with the login.
  UserId = user.Id;
  const core::TUserDialogTitle title = core::UserDialogTitle(mode);
  SetTitleBand(ToQt(title.Title), ToQt(title.Description));
  const core::TUserFields fields = core::UserFieldsFrom(user);
  edtLoginName->setText(ToQt(fields.Login));
  edtFullName->setText(ToQt(fields.FullName));
  edtEmail->setText(ToQt(fields.Email));
  chkCanReadWrite->setChecked(fields.CanReadWrite);
  edtPassword->clear();
  edtPasswordConfirm->clear();
  const int result = exec();
  // The user record changes only on acceptance.
  if (result == QDialog::Accepted) core::ApplyUserFields(Fields(), user, iterations);
  edtPassword->clear();
  edtPasswordConfirm->clear();
  return result;
}

core::TUserFields TfrmUserProperties::Fields() const {
  // The values follow the order of TUserFields' members, so reordering that struct would shift
  // them silently.
  return {FieldText(edtLoginName->text()), FieldText(edtFullName->text()), FieldText(edtEmail->text()),
          chkCanReadWrite->isChecked(),    FieldText(edtPassword->text()), FieldText(edtPasswordConfirm->text())};
}

core::TCheckResult TfrmUserProperties::CheckFields() {
  core::TLoginInUse inUse;
  // Without a LoginInUse callback, inUse stays empty, and core::CheckUserFields gets no way to
  // test the login.
  if (LoginInUse) inUse = [this](const std::string& login) { return LoginInUse(login, UserId); };
  return core::CheckUserFields(Mode, Fields(), inUse);
}

}  // namespace harlune::ui
