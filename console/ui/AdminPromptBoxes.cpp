/*
 * Carries out the start-up prompts of core::IAdminPrompts. Each call builds its dialog on the
 * stack with the shared message boxes and parent, runs it modally and turns the modal result into
 * a bool. Only the settings dialog does more: after OK for a new database, it makes the local
 * database folder.
 */
#include "console/ui/AdminPromptBoxes.h"

#include <QDialog>

#include <filesystem>
#include <system_error>

#include "console/core/DialogCheck.h"
#include "console/model/DBInterface.h"
#include "console/model/HLAdminCB.h"
#include "console/ui/DatabaseWizard.h"
#include "console/ui/LoginDialog.h"
#include "console/ui/SettingsDialog.h"
#include "console/ui/TipsDialog.h"
#include "console/ui/UserPropertiesDialog.h"

namespace harlune::ui {

namespace {

// An embedded database is created in a local folder, which must exist before Firebird can
// create the file there.
void PrepareLocalDatabaseFolder(const model::THLAdminCB& settings, IMessageBoxes& boxes) {
  // A remote host (a non-empty FirebirdHost) or an empty location leaves no local folder to make,
  // so nothing is done.
  if (!settings.FirebirdHost.empty() || settings.FirebirdDBLocation.empty()) return;
  std::error_code error;
  // The error_code overload reports failure without throwing. A folder that already exists gives
  // no error.
  std::filesystem::create_directories(settings.FirebirdDBLocation, error);
  // A failure is only shown. RunSettingsDialog still returns true, as the settings were accepted.
  if (error)
    boxes.Error("Harlune Admin", "The database folder \"" + settings.FirebirdDBLocation +
                                     "\" could not be created: " + error.message());
}

}  // namespace

bool TAdminPromptBoxes::RunDatabaseWizard(bool& createNew) {
  TfrmDBWizard wizard(Boxes, Parent);
  // Accepted means OK passed the wizard's checks. On Cancel, createNew keeps its value.
  return wizard.Execute(createNew) == QDialog::Accepted;
}

bool TAdminPromptBoxes::RunSettingsDialog(model::THLAdminCB& settings, bool firstStart, bool createNew) {
  TfrmAdminSettings dialog(Boxes, Parent);
  if (dialog.Execute(settings, firstStart, createNew) != QDialog::Accepted) return false;
  // The folder is made only after OK and only for a new database. Connecting to an existing one
  // needs no folder.
  if (createNew) PrepareLocalDatabaseFolder(settings, Boxes);
  return true;
}

bool TAdminPromptBoxes::RunFirstUserDialog(model::THLUser& user) {
  TfrmUserProperties dialog(Boxes, Parent);
  return dialog.Execute(core::DialogModeAdd, user) == QDialog::Accepted;
}

bool TAdminPromptBoxes::RunLoginDialog(model::TDBInterface& db, model::THLUser& user) {
  TfrmHLLogIn dialog(Boxes, Parent);
  return dialog.Execute(db, user) == QDialog::Accepted;
}

void TAdminPromptBoxes::RunTipsDialog(bool& showTips) {
  TfrmTips dialog(Parent);
  // The dialog's modal result is ignored; only the changes it makes to showTips come back.
  dialog.Execute(showTips);
}

void TAdminPromptBoxes::ShowInformation(const std::string& text) { Boxes.Information(text); }

void TAdminPromptBoxes::ShowError(const std::string& caption, const std::string& text) { Boxes.Error(caption, text); }

}  // namespace harlune::ui
