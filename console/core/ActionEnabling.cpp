/*
 * Decides, for each main-window action, whether it is enabled, and checks whether a list's
 * remembered selection still belongs to a given set of row Ids. IsActionEnabled first shuts off
 * every action that needs the database while it is busy. It then applies page, selection and
 * write-right rules for each action, using the two helpers below.
 */
#include "console/core/ActionEnabling.h"

#include <algorithm>

namespace harlune::core {

namespace {

// A selection on its own page, changeable only with the write right.
bool SelectedOnPageWritable(bool selected, int page, const TEnablingState& state) {
  return selected && state.Page == page && state.CanReadWrite;
}

bool OnPageWritable(int page, const TEnablingState& state) { return state.Page == page && state.CanReadWrite; }

// Leaving the program and the pages that open in a browser or a box need no database.
bool NeedsNoDatabase(TMainAction action) {
  using A = TMainAction;
  return action == A::FileExit || action == A::Help || action == A::About || action == A::FollowOnFacebook ||
         action == A::FollowOnTwitter;
}

}  // namespace

bool IsActionEnabled(TMainAction action, const TEnablingState& state) {
  using A = TMainAction;
  // The busy check comes before the switch, so even actions that are otherwise always on
  // (Settings, RefreshJobs, AddFilter) are off during the upgrade. Only exit, help, about and the
  // two follow pages stay on.
  if (state.DatabaseBusy && !NeedsNoDatabase(action)) return false;
  switch (action) {
    case A::AddJob: return OnPageWritable(PageJobs, state);
    case A::EditJob:
    case A::CopyJob:
    case A::DeleteJob:
    case A::AddAlarmRule: return SelectedOnPageWritable(state.JobSelected, PageJobs, state);
    // Running a job needs the selection and the jobs page but not the write right, so a read-only
    // user may still run the selected job.
    case A::RunJobNow: return state.JobSelected && state.Page == PageJobs;
    case A::LiveView: return false;
    // Adding an agent is not tied to a page: the write right alone decides.
    case A::AddAgent: return state.CanReadWrite;
    case A::EditAgent:
    case A::DeleteAgent:
    case A::UpgradeAgent: return SelectedOnPageWritable(state.AgentSelected, PageAgents, state);
    case A::EditAlarmRule:
    case A::DeleteAlarmRule: return SelectedOnPageWritable(state.AlarmRuleSelected, PageAlarmRules, state);
    case A::ClearAlarm: return SelectedOnPageWritable(state.AlarmSelected, PageAlarms, state);
    case A::AddUser: return OnPageWritable(PageUsers, state);
    case A::EditUser:
    case A::DeleteUser: return SelectedOnPageWritable(state.UserSelected, PageUsers, state);
    case A::EditFilter:
    // The filter actions are not tied to a page; clearing the filter needs no write right either.
    case A::DeleteFilter: return state.FilterSelected && state.CanReadWrite;
    case A::ClearFilter: return state.FilterSelected;
    case A::AddAdminPC: return OnPageWritable(PageAdminPCs, state);
    case A::EditAdminPC:
    case A::DeleteAdminPC: return SelectedOnPageWritable(state.AdminPCSelected, PageAdminPCs, state);
    case A::RefreshJobs:
    case A::EnableAgentLogging:
    case A::DisableAgentLogging:
    case A::GetAgentVersion:
    case A::AddFilter:
    case A::Settings:
    case A::UpgradeDatabase:
    case A::FileExit:
    case A::Help:
    case A::About:
    case A::FollowOnFacebook:
    case A::FollowOnTwitter: return true;
  }
  // Reached only for a value outside the enumerators, such as an integer cast to TMainAction,
  // which is then treated as disabled.
  return false;
}

int32_t SelectionHeldBy(int32_t rememberedId, std::span<const int32_t> rowIds) {
  constexpr int32_t kNone = -1;
  // Example: remembered 7 with rows {3, 7, 9} gives 7; with rows {3, 9} or an empty span it gives
  // -1. A remembered -1 gives -1 without searching.
  if (rememberedId == kNone) return kNone;
  return std::find(rowIds.begin(), rowIds.end(), rememberedId) != rowIds.end() ? rememberedId : kNone;
}

}  // namespace harlune::core
