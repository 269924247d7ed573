#pragma once
// When the main window's actions are enabled: a pure function of the page shown, the current
// selections and the logged-in user's write right.

#include "console/core/ListTexts.h"

namespace harlune::core {

enum class TMainAction {
  AddJob, EditJob, CopyJob, DeleteJob, RunJobNow, AddAlarmRule, LiveView, RefreshJobs,
  AddAgent, EditAgent, DeleteAgent, UpgradeAgent, EnableAgentLogging, DisableAgentLogging, GetAgentVersion,
  EditAlarmRule, DeleteAlarmRule, ClearAlarm,
  AddUser, EditUser, DeleteUser,
  AddFilter, EditFilter, DeleteFilter, ClearFilter,
  AddAdminPC, EditAdminPC, DeleteAdminPC,
  Settings, UpgradeDatabase, FileExit, Help, About, FollowOnFacebook, FollowOnTwitter,
};

// The page on which the console PCs' actions are enabled.
inline constexpr int32_t PageAdminPCs = PageViewOnly;

struct TEnablingState {
  int Page = PageJobs;
  bool JobSelected = false;
  bool AgentSelected = false;
  bool AlarmRuleSelected = false;
  bool AlarmSelected = false;
  bool UserSelected = false;
  bool FilterSelected = false;
  bool AdminPCSelected = false;
  bool CanReadWrite = false;
};

bool IsActionEnabled(TMainAction action, const TEnablingState& state);

}  // namespace harlune::core
