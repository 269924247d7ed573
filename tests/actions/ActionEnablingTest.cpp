/*
 * Checks IsActionEnabled against a table kept in the test. Each kRules row names what its action
 * needs, Expected turns a row and a TEnablingState into the predicted answer, and AllStates lists
 * every state to try. The first test compares every action in every state, and the second makes
 * sure the table has one row per action, in enum order. The rest pin down three cases by hand: a
 * read-only user, a busy database, and LiveView, which stays off.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/core/ActionEnabling.h"

namespace harlune::core {
namespace {

using A = TMainAction;

// Which selection flag of TEnablingState a row requires; None requires none, so IsSelected answers
// true for it.
enum class TSelection { None, Job, Agent, AlarmRule, Alarm, User, Filter, AdminPC };

// One row of the enabling table: the selection, the page (-1: any page) and the write right an
// action needs; Never marks an action nothing enables.
struct TRule {
  A Action;
  const char* Name;
  TSelection Selection;
  int Page;
  bool NeedsWrite;
  // Defaults to false, so only a row that gives a sixth value (LiveView's here) marks its action
  // as never enabled, whatever the state.
  bool Never = false;
};

// Rows run in enum order, which TheTableCoversEveryAction checks. A page of -1 means any page:
// AddAgent is expected on every page once the write right is held, while AddUser needs PageUsers.
const std::vector<TRule> kRules = {
    {A::AddJob, "AddJob", TSelection::None, PageJobs, true},
    {A::EditJob, "EditJob", TSelection::Job, PageJobs, true},
    {A::CopyJob, "CopyJob", TSelection::Job, PageJobs, true},
    {A::DeleteJob, "DeleteJob", TSelection::Job, PageJobs, true},
    {A::RunJobNow, "RunJobNow", TSelection::Job, PageJobs, false},
    {A::AddAlarmRule, "AddAlarmRule", TSelection::Job, PageJobs, true},
    {A::LiveView, "LiveView", TSelection::None, -1, false, true},
    {A::RefreshJobs, "RefreshJobs", TSelection::None, -1, false},
    {A::AddAgent, "AddAgent", TSelection::None, -1, true},
    {A::EditAgent, "EditAgent", TSelection::Agent, PageAgents, true},
    {A::DeleteAgent, "DeleteAgent", TSelection::Agent, PageAgents, true},
    {A::UpgradeAgent, "UpgradeAgent", TSelection::Agent, PageAgents, true},
    {A::EnableAgentLogging, "EnableAgentLogging", TSelection::None, -1, false},
    {A::DisableAgentLogging, "DisableAgentLogging", TSelection::None, -1, false},
    {A::GetAgentVersion, "GetAgentVersion", TSelection::None, -1, false},
    {A::EditAlarmRule, "EditAlarmRule", TSelection::AlarmRule, PageAlarmRules, true},
    {A::DeleteAlarmRule, "DeleteAlarmRule", TSelection::AlarmRule, PageAlarmRules, true},
    {A::ClearAlarm, "ClearAlarm", TSelection::Alarm, PageAlarms, true},
    {A::AddUser, "AddUser", TSelection::None, PageUsers, true},
    {A::EditUser, "EditUser", TSelection::User, PageUsers, true},
    {A::DeleteUser, "DeleteUser", TSelection::User, PageUsers, true},
    {A::AddFilter, "AddFilter", TSelection::None, -1, false},
    {A::EditFilter, "EditFilter", TSelection::Filter, -1, true},
    {A::DeleteFilter, "DeleteFilter", TSelection::Filter, -1, true},
    {A::ClearFilter, "ClearFilter", TSelection::Filter, -1, false},
    {A::AddAdminPC, "AddAdminPC", TSelection::None, PageAdminPCs, true},
    {A::EditAdminPC, "EditAdminPC", TSelection::AdminPC, PageAdminPCs, true},
    {A::DeleteAdminPC, "DeleteAdminPC", TSelection::AdminPC, PageAdminPCs, true},
    {A::Settings, "Settings", TSelection::None, -1, false},
    {A::UpgradeDatabase, "UpgradeDatabase", TSelection::None, -1, false},
    {A::FileExit, "FileExit", TSelection::None, -1, false},
    {A::Help, "Help", TSelection::None, -1, false},
    {A::About, "About", TSelection::None, -1, false},
    {A::FollowOnFacebook, "FollowOnFacebook", TSelection::None, -1, false},
    {A::FollowOnTwitter, "FollowOnTwitter", TSelection::None, -1, false},
};

bool IsSelected(TSelection selection, const TEnablingState& state) {
  switch (selection) {
    case TSelection::None: return true;
    case TSelection::Job: return state.JobSelected;
    case TSelection::Agent: return state.AgentSelected;
    case TSelection::AlarmRule: return state.AlarmRuleSelected;
    case TSelection::Alarm: return state.AlarmSelected;
    case TSelection::User: return state.UserSelected;
    case TSelection::Filter: return state.FilterSelected;
    case TSelection::AdminPC: return state.AdminPCSelected;
  }
  // Reached only for a value outside the enumerators, which then counts as not selected.
  return false;
}

// All three needs must hold. EditFilter's row is (Filter, -1, write): with a filter selected on
// any page but no write right, the write test fails and the action is expected off.
bool Expected(const TRule& rule, const TEnablingState& state) {
  if (rule.Never) return false;
  return IsSelected(rule.Selection, state) && (rule.Page < 0 || rule.Page == state.Page) &&
         (!rule.NeedsWrite || state.CanReadWrite);
}

// Every page (and one beyond the last), every combination of selections and the write right.
std::vector<TEnablingState> AllStates() {
  std::vector<TEnablingState> states;
  // Pages run from PageJobs to one past PageAdminPCs, so a page that no row names is tried too.
  for (int page = PageJobs; page <= PageAdminPCs + 1; ++page)
    for (unsigned bits = 0; bits < (1u << 8); ++bits) {
      TEnablingState state;
      state.Page = page;
      // Each mask turns one bit into a flag. For example, bits 133 (128 + 4 + 1) selects a job and
      // an alarm rule and grants the write right. DatabaseBusy keeps whatever value a default
      // TEnablingState gives it.
      state.JobSelected = bits & 1u;
      state.AgentSelected = bits & 2u;
      state.AlarmRuleSelected = bits & 4u;
      state.AlarmSelected = bits & 8u;
      state.UserSelected = bits & 16u;
      state.FilterSelected = bits & 32u;
      state.AdminPCSelected = bits & 64u;
      state.CanReadWrite = bits & 128u;
      states.push_back(state);
    }
  return states;
}

TEST(ActionEnabling, EveryActionFollowsItsRowInEveryState) {
  const std::vector<TEnablingState> states = AllStates();
  for (const TRule& rule : kRules) {
    // Counts mismatches over all states, so each action reports one failure carrying its name
    // rather than one failure per state.
    int mismatches = 0;
    for (const TEnablingState& state : states)
      if (IsActionEnabled(rule.Action, state) != Expected(rule, state)) ++mismatches;
    EXPECT_EQ(mismatches, 0) << rule.Name;
  }
}

TEST(ActionEnabling, TheTableCoversEveryAction) {
  // Together with the loop below, this pins the rows to the enumerators 0 through FollowOnTwitter,
  // each once and in order.
  EXPECT_EQ(kRules.size(), static_cast<size_t>(A::FollowOnTwitter) + 1);
  for (size_t i = 0; i < kRules.size(); ++i) EXPECT_EQ(static_cast<size_t>(kRules[i].Action), i) << kRules[i].Name;
}

TEST(ActionEnabling, AReadOnlyUserKeepsOnlyTheActionsThatChangeNothing) {
  TEnablingState state;
  state.JobSelected = state.FilterSelected = true;
  state.CanReadWrite = false;
  // Every action in this list has a row that needs the write right; the actions in the next list
  // need none.
  for (A action : {A::AddJob, A::EditJob, A::CopyJob, A::DeleteJob, A::AddAlarmRule, A::AddAgent, A::EditFilter,
                   A::DeleteFilter})
    EXPECT_FALSE(IsActionEnabled(action, state)) << static_cast<int>(action);
  for (A action : {A::AddFilter, A::RunJobNow, A::ClearFilter, A::EnableAgentLogging, A::DisableAgentLogging,
                   A::Settings, A::Help, A::About})
    EXPECT_TRUE(IsActionEnabled(action, state)) << static_cast<int>(action);
}

TEST(ActionEnabling, WhileTheDatabaseIsUpgradedOnlyWhatNeedsNoDatabaseIsOffered) {
  // Even these stay subject to their own rows, so the expected answer is membership in this set
  // and Expected together. ASSERT stops at the first wrong state.
  const std::set<A> offered = {A::FileExit, A::Help, A::About, A::FollowOnFacebook, A::FollowOnTwitter};
  for (TEnablingState state : AllStates()) {
    state.DatabaseBusy = true;
    for (const TRule& rule : kRules)
      ASSERT_EQ(IsActionEnabled(rule.Action, state), offered.count(rule.Action) > 0 && Expected(rule, state))
          << rule.Name;
  }
}

TEST(ActionEnabling, LiveViewStaysDisabledEvenWithEverythingSelected) {
  for (const TEnablingState& state : AllStates()) ASSERT_FALSE(IsActionEnabled(A::LiveView, state));
}

}  // namespace
}  // namespace harlune::core
