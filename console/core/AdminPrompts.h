#pragma once
// The dialogs and message boxes that the console's start-up and error handling reach. The program
// implements them with its dialogs; tests answer from a script.

#include <string>

#include "console/model/HLAdminCB.h"
#include "console/model/HLUser.h"

namespace harlune::model {
class TDBInterface;
}

namespace harlune::core {

class IAdminPrompts {
 public:
  virtual ~IAdminPrompts() = default;
  // The database wizard; true when confirmed. createNew says whether a new database is wanted.
  virtual bool RunDatabaseWizard(bool& createNew) = 0;
  // The settings dialog on the given block; true for OK (the caller writes the settings).
  virtual bool RunSettingsDialog(model::THLAdminCB& settings, bool firstStart, bool createNew) = 0;
  // The user dialog in add mode for the first user; true for OK.
  virtual bool RunFirstUserDialog(model::THLUser& user) = 0;
  // The login dialog; true when a user logged in, whose record then fills user.
  virtual bool RunLoginDialog(model::TDBInterface& db, model::THLUser& user) = 0;
  // The tips dialog; showTips is its "show at start-up" box, in and out.
  virtual void RunTipsDialog(bool& showTips) = 0;
  virtual void ShowInformation(const std::string& text) = 0;
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
};

}  // namespace harlune::core
