#pragma once
// The console's prompts as message boxes and simple input dialogs. The database wizard, the
// settings dialog, the user dialog, the login dialog and the tips dialog are stand-ins until the
// real dialogs exist: the database goes into the embedded default folder, users and logins are
// asked for with plain input boxes.

#include <QWidget>

#include <string>

#include "console/core/AdminPrompts.h"

namespace harlune::ui {

class TAdminPromptBoxes : public core::IAdminPrompts {
 public:
  // Boxes are centred on the parent, which must outlive this object.
  explicit TAdminPromptBoxes(QWidget* parent) : Parent(parent) {}

  // The embedded database's default folder (with its trailing '/'): "database/" in the
  // console's settings folder.
  static std::string DefaultDatabaseLocation();

  bool RunDatabaseWizard(bool& createNew) override;
  bool RunSettingsDialog(model::THLAdminCB& settings, bool firstStart, bool createNew) override;
  bool RunFirstUserDialog(model::THLUser& user) override;
  bool RunLoginDialog(model::TDBInterface& db, model::THLUser& user) override;
  void RunTipsDialog(bool& showTips) override;
  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  QWidget* Parent;
};

}  // namespace harlune::ui
