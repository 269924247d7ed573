#include "console/ui/AdminPromptBoxes.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <filesystem>

#include "console/model/DBInterface.h"
#include "console/model/HLAdminCB.h"
#include "console/model/PasswordHash.h"

namespace harlune::ui {

namespace {

const QString kTitle = QStringLiteral("Harlune Admin");

// Message texts break their lines with a carriage return; Qt's boxes need a line feed.
QString BoxText(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// One line of input; false when cancelled.
bool AskText(QWidget* parent, const QString& label, QLineEdit::EchoMode echo, std::string& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent, kTitle, label, echo, QString::fromStdString(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

}  // namespace

std::string TAdminPromptBoxes::DefaultDatabaseLocation() {
  return (model::THLAdminCB::SettingsFolder() / "database").string() + "/";
}

bool TAdminPromptBoxes::RunDatabaseWizard(bool& createNew) {
  createNew = !std::filesystem::exists(DefaultDatabaseLocation() + "HARLUNE.FDB");
  return true;
}

bool TAdminPromptBoxes::RunSettingsDialog(model::THLAdminCB& settings, bool, bool) {
  std::filesystem::create_directories(DefaultDatabaseLocation());
  settings.FirebirdHost.clear();
  settings.FirebirdDBLocation = DefaultDatabaseLocation();
  return true;
}

bool TAdminPromptBoxes::RunFirstUserDialog(model::THLUser& user) {
  std::string password;
  if (!AskText(Parent, QStringLiteral("Login name:"), QLineEdit::Normal, user.UserName)) return false;
  if (!AskText(Parent, QStringLiteral("Full name:"), QLineEdit::Normal, user.UserFullName)) return false;
  if (!AskText(Parent, QStringLiteral("Password:"), QLineEdit::Password, password) || password.empty()) return false;
  user.UserPassword = model::HashUserPassword(password);
  return !user.UserName.empty();
}

bool TAdminPromptBoxes::RunLoginDialog(model::TDBInterface& db, model::THLUser& user) {
  std::string name;
  for (;;) {
    std::string password;
    if (!AskText(Parent, QStringLiteral("Login name:"), QLineEdit::Normal, name)) return false;
    if (!AskText(Parent, QStringLiteral("Password:"), QLineEdit::Password, password)) return false;
    model::THLUser found;
    db.GetUserByName(name, found);
    const model::TPasswordMatch match = model::CheckUserPassword(password, found.UserPassword);
    if (found.Id != -1 && match != model::TPasswordMatch::NoMatch) {
      if (match == model::TPasswordMatch::MatchPlain) {
        found.UserPassword = model::HashUserPassword(password);
        db.UpdateUser(found);
      }
      user = found;
      return true;
    }
    QMessageBox::warning(Parent, kTitle, QStringLiteral("Invalid login name or password."));
  }
}

void TAdminPromptBoxes::RunTipsDialog(bool&) {}

void TAdminPromptBoxes::ShowInformation(const std::string& text) {
  QMessageBox::information(Parent, kTitle, BoxText(text));
}

void TAdminPromptBoxes::ShowError(const std::string& caption, const std::string& text) {
  QMessageBox::critical(Parent, QString::fromStdString(caption), BoxText(text));
}

}  // namespace harlune::ui
