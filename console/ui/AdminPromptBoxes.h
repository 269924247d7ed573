#pragma once
// The console's start-up prompts: the database wizard, the settings dialog, the first user's
// properties, the login and the tips, plus information and error boxes.

#include <QWidget>

#include <string>

#include "console/core/AdminPrompts.h"
#include "console/ui/MessageBoxes.h"

namespace harlune::ui {

class TAdminPromptBoxes : public core::IAdminPrompts {
 public:
  // Dialogs and boxes are centred on the parent, which must outlive this object.
  explicit TAdminPromptBoxes(QWidget* parent) : Parent(parent), Boxes(parent) {}

  bool RunDatabaseWizard(bool& createNew) override;
  bool RunSettingsDialog(model::THLAdminCB& settings, bool firstStart, bool createNew) override;
  bool RunFirstUserDialog(model::THLUser& user) override;
  bool RunLoginDialog(model::TDBInterface& db, model::THLUser& user) override;
  void RunTipsDialog(bool& showTips) override;
  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  QWidget* Parent;
  TQtMessageBoxes Boxes;
};

}  // namespace harlune::ui
