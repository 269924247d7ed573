// What the job dialog shows for a job and what OK writes back: interval units, drive letters,
// agent preselection, the heartbeat agent, copy mode and trimming.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/core/JobDialogRules.h"
#include "console/model/HLAgentList.h"

namespace harlune::core {
namespace {

const std::vector<std::string> kOneAgent = {"PC1"};
const std::vector<std::string> kTwoAgents = {"PC1", "PC2"};

// Builds the dialog values in edit mode for a one-agent list by default, with an empty alarm rule,
// so AlarmRuleText opens as "Generated automatically", as the copy-mode test shows for an empty
// Desc.
TJobDialogValues Open(const model::THLJob& job, int mode = DialogModeEdit,
                      const std::vector<std::string>& agents = kOneAgent) {
  return JobDialogValuesFrom(job, mode, agents, model::THLAlarmRule{});
}

// Each case opens a job and copies the values back into that same job in edit mode. In hours mode
// the minutes are divided by 60 for display and multiplied back on OK: 90 shows 1 and stores 60,
// 180 shows 3 and stores 180, 30 rises to 1 and stores 60. Minutes above 99 come down to 99, and 0
// seconds rise to 1. Unit 7 opens as hours with 1 and keeps its 20 seconds.
TEST(JobDialogValues, IntervalUnitsRoundTrip) {
  struct Case {
    const char* what;
    // The first three fields are what the job holds before opening, the next two what the dialog
    // shows, and the last three what copy-back writes.
    int32_t unit, minutes, seconds;
    int32_t shown, shownUnit;
    int32_t storedUnit, storedMinutes, storedSeconds;
  };
  const Case cases[] = {
      {"minutes", 0, 45, 30, 45, 0, 0, 45, 30},
      {"hours kept in minutes, 90 shows 1 and stores 60", 1, 90, 30, 1, 1, 1, 60, 30},
      {"hours, 180", 1, 180, 30, 3, 1, 1, 180, 30},
      {"hours below one hour clamp to one", 1, 30, 30, 1, 1, 1, 60, 30},
      {"seconds", 2, 10, 20, 20, 2, 2, 10, 20},
      {"minutes above the bound", 0, 500, 30, 99, 0, 0, 99, 30},
      {"seconds below the bound", 2, 10, 0, 1, 2, 2, 10, 1},
      {"unknown unit: hours and the design value", 7, 10, 20, 1, 1, 1, 60, 20},
  };
  for (const Case& c : cases) {
    model::THLJob job;
    job.RunEveryDurationType = c.unit;
    job.RunEveryXMinutes = c.minutes;
    job.RunEveryXSeconds = c.seconds;
    const TJobDialogValues values = Open(job);
    EXPECT_EQ(values.RunEvery, c.shown) << c.what;
    EXPECT_EQ(values.RunEveryUnit, c.shownUnit) << c.what;
    // Copy-back writes only the field of the shown unit, so the field of the other unit keeps
    // whatever value it had when the dialog opened.
    CopyBackJobDialogValues(values, DialogModeEdit, job);
    EXPECT_EQ(job.RunEveryDurationType, c.storedUnit) << c.what;
    EXPECT_EQ(job.RunEveryXMinutes, c.storedMinutes) << c.what;
    EXPECT_EQ(job.RunEveryXSeconds, c.storedSeconds) << c.what;
  }
}

// Switching from minutes to hours with 2 stores 2 * 60 = 120 minutes, and the seconds field,
// unused in hours mode, keeps its 40.
TEST(JobDialogValues, ChangingTheUnitKeepsTheOtherUnitsField) {
  model::THLJob job;
  job.RunEveryDurationType = 0;
  job.RunEveryXMinutes = 5;
  job.RunEveryXSeconds = 40;
  TJobDialogValues values = Open(job);
  values.RunEveryUnit = kRunEveryHours;
  values.RunEvery = 2;
  CopyBackJobDialogValues(values, DialogModeEdit, job);
  EXPECT_EQ(job.RunEveryXMinutes, 120);
  EXPECT_EQ(job.RunEveryXSeconds, 40);
}

// A unit that is not in the list makes copy-back throw std::runtime_error before any field is
// written, so the new name never reaches the job.
TEST(JobDialogValues, AnUnknownUnitIsRefusedAndChangesNothing) {
  model::THLJob job;
  job.Name = "Old";
  TJobDialogValues values = Open(job);
  values.Name = "New";
  values.RunEveryUnit = 5;
  try {
    CopyBackJobDialogValues(values, DialogModeEdit, job);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unable to determine RunEveryFrequencyType");
  }
  EXPECT_EQ(job.Name, "Old");
}

// DiskDriveI is counted from 1: 1 is A, 3 is C and 26 is Z. The values 0, 27 and -1 have no letter
// and open as kNoDriveLetter.
TEST(JobDialogValues, DriveLetters) {
  struct Case {
    int32_t stored;
    char shown;
    int32_t storedAgain;
  };
  const Case cases[] = {{1, 'A', 1}, {3, 'C', 3}, {26, 'Z', 26}, {0, kNoDriveLetter, 0}, {27, kNoDriveLetter, 27},
                        {-1, kNoDriveLetter, -1}};
  for (const Case& c : cases) {
    model::THLJob job;
    job.Name = "Disk";
    job.Agent = "PC1";
    job.JobType = 6;
    job.DiskDriveI = c.stored;
    const TJobDialogValues values = Open(job);
    EXPECT_EQ(values.DriveLetter, c.shown) << c.stored;
    // Without a letter CheckJobDialogValues returns a message, so the case stops before copy-back.
    if (c.shown == kNoDriveLetter) {
      EXPECT_EQ(CheckJobDialogValues(values)->Message, "Please select a disk to check.") << c.stored;
      continue;  // OK is refused, nothing is written back
    }
    CopyBackJobDialogValues(values, DialogModeEdit, job);
    EXPECT_EQ(job.DiskDriveI, c.storedAgain) << c.stored;
  }
  // Choosing D on a job stored as C writes 4, which is 'D' - 'A' + 1.
  model::THLJob job;
  job.JobType = 6;
  job.DiskDriveI = 3;
  TJobDialogValues values = Open(job);
  values.DriveLetter = 'D';
  CopyBackJobDialogValues(values, DialogModeEdit, job);
  EXPECT_EQ(job.DiskDriveI, 4);
}

// The job's agent is upper-cased and then compared with the items exactly, without trimming, so "
// PC1" matches nothing. An unmatched agent falls back to index 0 only when there is exactly one
// item, otherwise the result is -1, and an empty list always gives -1.
TEST(JobDialogValues, AgentPreselection) {
  struct Case {
    const char* what;
    std::vector<std::string> items;
    const char* agent;
    int32_t index;
  };
  const Case cases[] = {
      {"equal after upper-casing", kTwoAgents, "pc2", 1},
      {"exact text", kTwoAgents, "PC1", 0},
      {"unknown, one agent: that one", kOneAgent, "OTHER", 0},
      {"unknown, two agents: none", kTwoAgents, "OTHER", -1},
      {"no agents", {}, "PC1", -1},
      {"blanks are not trimmed for the match", kTwoAgents, " PC1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(PreselectAgent(c.items, c.agent), c.index) << c.what;

  // AssignedTo takes the item text at the preselected index, so "pc2" opens as "PC2", and an
  // unmatched agent among two items opens empty.
  model::THLJob job;
  job.Agent = "pc2";
  EXPECT_EQ(Open(job, DialogModeEdit, kTwoAgents).AssignedTo, "PC2");
  job.Agent = "gone";
  EXPECT_EQ(Open(job, DialogModeEdit, kTwoAgents).AssignedTo, "");
  EXPECT_EQ(Open(job, DialogModeEdit, kOneAgent).AssignedTo, "PC1");
}

// AgentItems keeps the list's order and upper-cases each AgentName, including names with digits
// and dashes.
TEST(JobDialogValues, AgentItemsAreUpperCaseInListOrder) {
  model::THLAgentList agents;
  for (const char* name : {"zeta", "Alpha", "pc-1"}) {
    auto agent = std::make_unique<model::THLAgent>();
    agent->AgentName = name;
    agents.Add(std::move(agent));
  }
  EXPECT_EQ(AgentItems(agents), (std::vector<std::string>{"ZETA", "ALPHA", "PC-1"}));
}

// Type 13 is the heartbeat type, which SheetForJobType maps to tsAgentHeartbeat in the table
// below.
TEST(JobDialogValues, HeartbeatTakesTheAgentListsText) {
  model::THLJob job;
  job.JobType = 13;
  job.Agent = "PC2";
  TJobDialogValues values = Open(job, DialogModeEdit, kTwoAgents);
  EXPECT_EQ(values.HeartbeatAgent, "PC2");  // filled from the job ...
  // For the heartbeat type, UpdateJobControls refills HeartbeatAgent from AssignedTo.
  UpdateJobControls(values);
  EXPECT_EQ(values.HeartbeatAgent, "PC2");  // ... and again from the selected agent

  job.Agent = "GONE";  // not among two agents: nothing selected, and the heartbeat edit empties
  values = Open(job, DialogModeEdit, kTwoAgents);
  UpdateJobControls(values);
  EXPECT_EQ(values.AssignedTo, "");
  EXPECT_EQ(values.HeartbeatAgent, "");

  // Copy-back for the heartbeat type writes the trimmed heartbeat edit to Agent, so "  PC9 " is
  // stored as "PC9" even though AssignedTo holds "PC1".
  values.AssignedTo = "PC1";
  UpdateJobControls(values);
  values.HeartbeatAgent = "  PC9 ";
  values.Name = "HB";
  CopyBackJobDialogValues(values, DialogModeEdit, job);
  EXPECT_EQ(job.Agent, "PC9");  // the heartbeat edit replaces the agent list's choice

  values.JobType = 8;  // other types leave the heartbeat edit alone
  values.HeartbeatAgent = "kept";
  UpdateJobControls(values);
  EXPECT_EQ(values.HeartbeatAgent, "kept");
}

// Default values have type 0, so they open on the Start sheet. RetryEnabled follows
// AccelerateOnFailure and RenotifyEnabled follows NotifyOnFailure, whatever JobType holds.
TEST(JobDialogValues, ControlStateFollowsTypeAndCheckBoxes) {
  TJobDialogValues values;
  TJobControlState state = UpdateJobControls(values);
  EXPECT_EQ(state.Sheet, TJobSheet::Start);
  EXPECT_FALSE(state.RetryEnabled);
  EXPECT_FALSE(state.RenotifyEnabled);
  values.AccelerateOnFailure = true;
  values.JobType = 12;
  state = UpdateJobControls(values);
  EXPECT_EQ(state.Sheet, TJobSheet::CheckWebsite);
  EXPECT_TRUE(state.RetryEnabled);  // the tick survives a change of type
  values.JobType = 1;
  values.NotifyOnFailure = true;
  state = UpdateJobControls(values);
  EXPECT_EQ(state.Sheet, TJobSheet::PingProperties);
  EXPECT_TRUE(state.RetryEnabled);
  EXPECT_TRUE(state.RenotifyEnabled);
}

// Edit mode shows the rule's Desc and Id, and copy-back leaves LastRunTime alone. Copy mode shows
// the generated text, resets LastRunTime to kZeroDateTime and keeps the other fields, such as the
// drive.
TEST(JobDialogValues, CopyModeCountsAsNeverRunAndShowsAGeneratedRule) {
  model::THLJob job;
  job.Name = "Disk";
  job.JobType = 6;
  job.Agent = "PC1";
  job.DiskDriveI = 3;
  job.LastRunTime = 46000.5;
  model::THLAlarmRule rule;
  rule.Id = 12;
  rule.Desc = "Raise an Alarm if Disk Space is less than 10GB";

  const TJobDialogValues edited = JobDialogValuesFrom(job, DialogModeEdit, kOneAgent, rule);
  EXPECT_EQ(edited.AlarmRuleText, rule.Desc);
  EXPECT_EQ(edited.AlarmRuleId, 12);
  model::THLJob editedJob = job;
  CopyBackJobDialogValues(edited, DialogModeEdit, editedJob);
  EXPECT_EQ(editedJob.LastRunTime, 46000.5);

  const TJobDialogValues copied = JobDialogValuesFrom(job, DialogModeCopy, kOneAgent, rule);
  EXPECT_EQ(copied.AlarmRuleText, "Generated automatically");
  model::THLJob copy = job;
  CopyBackJobDialogValues(copied, DialogModeCopy, copy);
  EXPECT_EQ(copy.LastRunTime, model::kZeroDateTime);
  EXPECT_EQ(copy.DiskDriveI, 3);

  // A rule with an empty Desc is shown as the generated text, even in edit mode.
  rule.Desc = "";
  EXPECT_EQ(JobDialogValuesFrom(job, DialogModeEdit, kOneAgent, rule).AlarmRuleText, "Generated automatically");
}

// Each case pairs a type with the dialog edit it reads and the job field it writes. Several types
// share Filename. Copy-back trims blanks, tabs and line ends, and writes only the field of the
// chosen type.
TEST(JobDialogValues, CopyBackTrimsAndWritesOnlyTheTypesField) {
  struct Case {
    int32_t type;
    std::string TJobDialogValues::*value;
    std::string model::THLJob::*field;
  };
  const Case cases[] = {
      {1, &TJobDialogValues::Host, &model::THLJob::IPAddress},
      {2, &TJobDialogValues::FileMustExist, &model::THLJob::Filename},
      {3, &TJobDialogValues::FileMustNotExist, &model::THLJob::Filename},
      {4, &TJobDialogValues::Folder, &model::THLJob::Folder},
      {7, &TJobDialogValues::FileSize, &model::THLJob::Filename},
      {11, &TJobDialogValues::FileAge, &model::THLJob::Filename},
      {12, &TJobDialogValues::Website, &model::THLJob::Website},
      {13, &TJobDialogValues::HeartbeatAgent, &model::THLJob::Agent},
      {14, &TJobDialogValues::Service, &model::THLJob::HLService},
      {15, &TJobDialogValues::Hotfix, &model::THLJob::HotfixNum},
      {16, &TJobDialogValues::Application, &model::THLJob::Filename},
  };
  for (const Case& c : cases) {
    model::THLJob job;
    // Every candidate field starts as "old", so a write to the wrong field shows up.
    job.Filename = job.Folder = job.IPAddress = job.Website = job.HLService = job.HotfixNum = "old";
    job.Agent = "old";
    TJobDialogValues values = Open(job);
    values.Name = " \tName\r\n";
    values.JobType = c.type;
    values.AssignedTo = "PC1";
    // Every other edit holds a new text that must not reach the job.
    for (const Case& other : cases) values.*other.value = "other";
    // Set after the loop that filled every edit with "other", so this overwrites the chosen type's
    // own entry.
    values.*c.value = "  new value\t";
    CopyBackJobDialogValues(values, DialogModeEdit, job);
    EXPECT_EQ(job.Name, "Name") << c.type;
    EXPECT_EQ(job.*c.field, "new value") << c.type;
    // The comparison is by field, so when the chosen type writes Filename, every other Filename
    // case is skipped as well. Agent is expected as "PC1" because for any type other than
    // heartbeat, AssignedTo is what writes Agent.
    for (const Case& other : cases) {
      if (other.field != c.field) {
        EXPECT_EQ(job.*other.field, other.field == &model::THLJob::Agent ? "PC1" : "old") << c.type;
      }
    }
  }
}

// Out-of-range values are clamped when the dialog opens, and copy-back stores the clamped values.
// The agent comes back upper-cased because it passes through the item list.
TEST(JobDialogValues, PlainFieldsOpenAndComeBack) {
  model::THLJob job;
  job.Name = "Ping";
  job.JobType = 1;
  job.Agent = "pc1";
  job.PingAttempts = 9;  // above the bound: shown and stored as 5
  job.Accelerated = true;
  job.RunEveryXMinutesA = 2;  // below the bound: 5
  job.NotifyOnFailure = true;
  job.RenotifyOnFailure = true;
  job.RenotifyOnFailureEvery = 2000;  // above: 999
  job.HighAlert = false;
  const TJobDialogValues values = Open(job);
  EXPECT_EQ(values.JobType, 1);
  EXPECT_EQ(values.PingAttempts, 5);
  EXPECT_EQ(values.RetrySeconds, 5);
  EXPECT_EQ(values.RenotifyEveryMinutes, 999);
  model::THLJob stored = job;
  CopyBackJobDialogValues(values, DialogModeEdit, stored);
  EXPECT_EQ(stored.Agent, "PC1");
  EXPECT_EQ(stored.PingAttempts, 5);
  EXPECT_TRUE(stored.Accelerated);
  EXPECT_EQ(stored.RunEveryXMinutesA, 5);
  EXPECT_TRUE(stored.NotifyOnFailure);
  EXPECT_TRUE(stored.RenotifyOnFailure);
  EXPECT_EQ(stored.RenotifyOnFailureEvery, 999);
  EXPECT_FALSE(stored.HighAlert);

  model::THLJob fresh;  // a new job has type 0: no type selected
  EXPECT_EQ(Open(fresh, DialogModeAdd).JobType, 0);
  fresh.JobType = 5;  // no item for type 5
  EXPECT_EQ(Open(fresh, DialogModeAdd).JobType, 0);
}

// There are 15 type items, from "Agent heartbeat" to "Website", and none has value 5. The sheet of
// every item's value reports that same JobType.
TEST(JobDialogLists, ItemsSheetsAndHelp) {
  ASSERT_EQ(JobTypeItems().size(), 15u);
  EXPECT_EQ(JobTypeItems().front().Text, "Agent heartbeat");
  EXPECT_EQ(JobTypeItems().back().Text, "Website");
  for (const TListItem& item : JobTypeItems()) {
    EXPECT_NE(item.Value, 5);
    EXPECT_EQ(SheetForJobType(item.Value).JobType, item.Value) << item.Text;
  }
  ASSERT_EQ(RunEveryUnitItems().size(), 3u);
  EXPECT_EQ(RunEveryUnitItems()[0].Text, "Seconds");
  EXPECT_EQ(RunEveryUnitItems()[2].Value, kRunEveryHours);

  struct Case {
    int32_t type;
    const char* sheet;
    int32_t help;
  };
  // Types 0 and 5, and an unknown type such as 99, all fall back to tsStart with help number 80.
  // Every other type has its own sheet and help number.
  const Case cases[] = {{0, "tsStart", 80},           {1, "tsPingProperties", 180}, {2, "tsFileMustExist", 130},
                        {3, "tsFileMustNotExist", 140}, {4, "tsFolderSize", 160},    {5, "tsStart", 80},
                        {6, "tsDiskFree", 110},         {7, "tsFileSize", 150},      {8, "tsCPUUseage", 100},
                        {9, "tsMemoryUseage", 170},     {10, "tsUptime", 190},       {11, "tsFileAge", 120},
                        {12, "tsCheckWebsite", 200},    {13, "tsAgentHeartbeat", 90}, {14, "tsService", 220},
                        {15, "tsHotfix", 230},          {16, "tsApplication", 240},  {99, "tsStart", 80}};
  for (const Case& c : cases) {
    EXPECT_EQ(SheetForJobType(c.type).Name, c.sheet) << c.type;
    EXPECT_EQ(SheetForJobType(c.type).HelpNumber, c.help) << c.type;
  }
  // Looking up each of the 16 sheets through SheetInfo gives back that sheet's name.
  EXPECT_EQ(JobSheets().size(), 16u);
  for (const TJobSheetInfo& info : JobSheets()) EXPECT_EQ(SheetInfo(info.Sheet).Name, info.Name);

  EXPECT_EQ(JobDialogCaption(DialogModeAdd), "Add Job - Properties");
  EXPECT_EQ(JobDialogCaption(DialogModeEdit), "Edit Job - Properties");
  EXPECT_EQ(JobDialogCaption(DialogModeCopy), "Copy Job - Properties");
}

}  // namespace
}  // namespace harlune::core
