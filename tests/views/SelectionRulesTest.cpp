/*
 * Checks that a remembered record Id counts as selected only while one of the highlighted rows
 * carries it, and that the main actions' enabling follows from that. SelectionHeldBy returns the
 * Id or -1. The second test turns its answers into the JobSelected and AlarmRuleSelected flags of
 * a TEnablingState and asks IsActionEnabled about each action. Read-write rights are granted
 * throughout, so only the selection decides.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/core/ActionEnabling.h"

namespace harlune::core {
namespace {

using A = TMainAction;

struct HeldCase {
  const char* Name;
  int32_t Remembered;
  std::vector<int32_t> Rows;
  int32_t Held;
};

TEST(SelectionRules, AnIdCountsOnlyWhileARowCarriesIt) {
  // A refill that drops the row, or a highlight that is dropped, loses the Id even though it is
  // still remembered; -1 means nothing is held.
  const HeldCase cases[] = {
      {"highlighted row", 7, {7}, 7},
      {"one of several highlighted rows", 7, {3, 7, 9}, 7},
      {"row deleted by the refill", 7, {3, 9}, -1},
      {"highlight dropped", 7, {}, -1},
      {"nothing remembered", -1, {3, 7}, -1},
  };
  for (const HeldCase& c : cases) EXPECT_EQ(SelectionHeldBy(c.Remembered, c.Rows), c.Held) << c.Name;
}

// The enabling the window derives: a list's actions are enabled only while the remembered Id is
// that of a highlighted row.
struct EnablingCase {
  const char* Name;
  int Page;
  int32_t RememberedJob;
  std::vector<int32_t> HighlightedJobs;
  int32_t RememberedRule;
  std::vector<int32_t> HighlightedRules;
  std::vector<A> Enabled;
  std::vector<A> Disabled;
};

TEST(SelectionRules, ActionsFollowTheHighlightedRows) {
  const std::vector<A> jobActions = {A::EditJob, A::CopyJob, A::DeleteJob, A::RunJobNow, A::AddAlarmRule};
  // AddJob stays enabled with no job selected, unlike the five per-job actions; a different
  // highlighted job disables those as well.
  const EnablingCase cases[] = {
      {"job highlighted", PageJobs, 4, {4}, -1, {}, jobActions, {}},
      {"job deleted: its row is gone", PageJobs, 4, {}, -1, {}, {A::AddJob}, jobActions},
      {"another job highlighted than remembered", PageJobs, 4, {5}, -1, {}, {}, jobActions},
      {"rule highlighted", PageAlarmRules, -1, {}, 8, {8}, {A::EditAlarmRule, A::DeleteAlarmRule}, {}},
      {"rule list refilled without its highlight", PageAlarmRules, -1, {}, 8, {}, {},
       {A::EditAlarmRule, A::DeleteAlarmRule}},
  };
  for (const EnablingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEnablingState state;
    state.Page = c.Page;
    state.CanReadWrite = true;
    // The flag is true only when the remembered Id is among the highlighted rows.
    state.JobSelected = SelectionHeldBy(c.RememberedJob, c.HighlightedJobs) != -1;
    state.AlarmRuleSelected = SelectionHeldBy(c.RememberedRule, c.HighlightedRules) != -1;
    for (A action : c.Enabled) EXPECT_TRUE(IsActionEnabled(action, state)) << static_cast<int>(action);
    for (A action : c.Disabled) EXPECT_FALSE(IsActionEnabled(action, state)) << static_cast<int>(action);
  }
}

}  // namespace
}  // namespace harlune::core
