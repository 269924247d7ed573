#pragma once
// When the main window's actions are enabled: a pure function of the page shown, the current
// selections, the logged-in user's write right and whether the database is being upgraded.

#include <cstdint>
#include <span>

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
  bool DatabaseBusy = false;  // the start-up upgrades the database: only what needs none is offered
};

bool IsActionEnabled(TMainAction action, const TEnablingState& state);

// A list remembers the Id of its selected row. That Id counts only while one of the given rows
// carries it: the highlighted rows for the enabling (an action acts on what is highlighted), all
// rows after a refill (a row that is gone takes its Id with it). Returns the Id, or -1 (none).
int32_t SelectionHeldBy(int32_t rememberedId, std::span<const int32_t> rowIds);

}  // namespace harlune::core
