/*
 * Builds the login form and runs it modally. CheckFields tries the entered login and password
 * against the database at the given hash cost, and keeps the found user only when no failure comes
 * back. Execute hands that user to the caller only when the dialog was accepted.
 */
#include "console/ui/LoginDialog.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "console/core/AdminTexts.h"

namespace harlune::ui {

TfrmHLLogIn::TfrmHLLogIn(IMessageBoxes& boxes, QWidget* parent) : TCheckedDialog(boxes, "html/hs305.htm", parent) {
  SetTitleBand(QStringLiteral("Login"), QStringLiteral("Please enter login details below"));
  auto* form = new QFormLayout;
  Body()->addLayout(form);
  edtLogin = AddLineEdit(this, form, QStringLiteral("Login"), "edtLogin");
  edtPassword = AddLineEdit(this, form, QStringLiteral("Password"), "edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  edtLogin->setFocus(Qt::OtherFocusReason);
}

int TfrmHLLogIn::Execute(model::TDBInterface& db, model::THLUser& user, int32_t iterations) {
  setWindowTitle(QStringLiteral("Harlune %1 Login ").arg(ToQt(std::string(core::text::kConsoleVersion))));
  Database = &db;
  Iterations = iterations;
  const int result = exec();
  // Cleared after OK and cancel alike, so the next run of the dialog starts with an empty
  // password.
  edtPassword->clear();
  if (result == QDialog::Accepted) user = LoggedIn;
  return result;
}

core::TCheckResult TfrmHLLogIn::CheckFields() {
  model::THLUser found;
  core::TCheckResult failure =
      core::TryLogin(*Database, FieldText(edtLogin->text()), FieldText(edtPassword->text()), found, Iterations);
  // A failed try leaves LoggedIn as it was, and Execute only copies it out on an accepted result.
  if (!failure) LoggedIn = found;
  return failure;
}

}  // namespace harlune::ui
