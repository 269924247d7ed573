#pragma once
// The dialogs and boxes that the main window's actions open. The window fills them with its real
// dialogs; tests replace them with scripted answers.

#include <functional>
#include <string>

#include "console/core/DeploymentRunner.h"
#include "console/model/HLAdminPC.h"
#include "console/model/HLAgent.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLFilter.h"
#include "console/model/HLJob.h"
#include "console/model/HLUser.h"
#include "console/ui/DeploymentWizard.h"
#include "console/ui/HelpKeyword.h"

namespace harlune::ui {

struct TMainActionDialogs {
  // The job dialog in mode 0 add, 1 edit or 2 copy; true for OK, the job then holds the entries.
  std::function<bool(int mode, model::THLJob& job)> JobDialog;
  // The record dialogs (alarm rules and agents are only edited, users and filters added in mode
  // 0 or edited in mode 1); true for OK, the record then holds the entries.
  std::function<bool(const model::THLJob& job, model::THLAlarmRule& rule)> AlarmRuleDialog;
  std::function<bool(model::THLAgent& agent)> AgentDialog;
  std::function<bool(int mode, model::THLUser& user)> UserDialog;
  std::function<bool(int mode, model::THLFilter& filter)> FilterDialog;
  // The console PC dialog in edit mode; true for OK, the console PC then holds the entries.
  std::function<bool(model::THLAdminPC& pc)> AdminPCDialog;
  // A question with the question icon and Yes and No; true for Yes.
  std::function<bool(const std::string& caption, const std::string& text)> Confirm;
  // An information box with one OK button.
  std::function<void(const std::string& caption, const std::string& text)> Inform;
  // The about box.
  std::function<void()> About;
  // Opens a web or mail address in the default browser or mail program (help, follow us and the
  // about box's links).
  THelpOpener OpenUrl;
  // The agent deployment wizard with deployment kind 0 (add an agent) or 3 (upgrade agents) and
  // the PC name it starts with; what it hands back when completed.
  std::function<TDeployWizardResult(int32_t kind, const std::string& pcName)> DeployWizard;
  // Whether the agent installer can be run with root rights on this PC; unset: the real answer.
  std::function<bool()> CanGetLocalRootRights;
  // Tries the rights an upgrade needs before the agent is asked to shut down, its lines going to
  // the log; passed runs on the main thread when they hold. Unset: the real check on a thread.
  std::function<void(const core::TDeploymentOrder& order, std::function<void()> passed)> CheckUpgradeRights;
};

}  // namespace harlune::ui
