// The default alarm rule of every job type, how a stored rule trips, and what the alarm rule
// dialog shows and writes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/core/AlarmRuleDialogRules.h"
#include "console/core/AlarmTest.h"
#include "console/core/DefaultAlarmRule.h"
#include "console/core/DialogCheck.h"
#include "console/model/DBInterface.h"
#include "console/model/HLAdminCB.h"

namespace harlune::core {
namespace {

using model::THLAlarmRule;
using model::THLResult;

// The rule as a later load reads it back: AgentOK passes through its one-character column.
THLAlarmRule Stored(THLAlarmRule rule) {
  // A round trip through YesNoToTF and back to TFToYesNo. A value the one-character column cannot
  // keep, such as the heartbeat's 2, returns as the stored answer.
  rule.AgentOK = model::TDBInterface::TFToYesNo(model::TDBInterface::YesNoToTF(rule.AgentOK));
  return rule;
}

// Builds a result of jobType with only the given member set to value, then reports whether
// TestAlarmRule trips on it. Every other member keeps its default.
bool Trips(const THLAlarmRule& rule, int32_t jobType, int32_t THLResult::*field, int32_t value) {
  THLResult result;
  result.JobType = jobType;
  result.*field = value;
  return TestAlarmRule(result, rule).Tripped;
}

TEST(DefaultAlarmRule, EveryTypeHoldsItsValueAndDescriptionAndTripsAsMeant) {
  model::THLAdminCB settings;
  // The defaults that FillDefaultAlarmRule copies into the rules of the limit-based types.
  settings.SetDefaultMaxCPUUsage(99);
  settings.SetDefaultMaxMemoryUseage(80);
  settings.SetDefaultMaxFolderSize(300);
  settings.SetDefaultMinDiskSpace(10);
  settings.SetDefaultMaxFileSize(200);
  settings.SetDefaultMaxUptime(90);
  settings.SetDefaultMaxFileAge(7);

  struct Case {
    int32_t type;
    int32_t THLAlarmRule::*ruleField;
    int32_t ruleValue;
    const char* desc;
    int32_t THLResult::*resultField;
    int32_t tripping;
    int32_t passing;
  };
  // Each case lists the job type, the rule member and its default, the description, the result
  // member, one value that trips and one that passes. Limits trip only when exceeded: folder 300
  // trips at 301, not at 300. Disk space is set in GB but compared in Mb: 10 GB is 10240, so 10239
  // trips and 10240 passes.
  const Case cases[] = {
      {1, &THLAlarmRule::PingResult, 1, "Raise an Alarm if we are unable to ping this Ping Job.",
       &THLResult::PingResultType, 1, 0},
      {2, &THLAlarmRule::FileExists, 0, "Raise an Alarm if the file does not exist", &THLResult::FileExists, 1, 0},
      {3, &THLAlarmRule::FileExists, 1, "Raise an Alarm if the file exists", &THLResult::FileExists, 0, 1},
      {4, &THLAlarmRule::MaxFolderSize, 300, "Raise an Alarm if the folder size is > 300Mb", &THLResult::FolderSize,
       301, 300},
      {6, &THLAlarmRule::MinDiskSpace, 10, "Raise an Alarm if Disk Space is less than 10GB",
       &THLResult::DiskSpaceLeft, 10 * 1024 - 1, 10 * 1024},
      {7, &THLAlarmRule::MaxFileSize, 200, "Raise an Alarm if the file size is > 200Mb", &THLResult::FileSize, 201,
       200},
      {8, &THLAlarmRule::MaxCPUUseage, 99, "Raise an Alarm if the CPU useage is greater than 99%",
       &THLResult::CPUUseage, 100, 99},
      {9, &THLAlarmRule::MaxMemoryUseage, 80, "Raise an Alarm if the Memory useage is > 80%",
       &THLResult::MemoryUseage, 81, 80},
      {10, &THLAlarmRule::MaxUptime, 90, "Raise an Alarm if the Uptime is > 90 day(s)", &THLResult::DaysUptime, 91,
       90},
      {11, &THLAlarmRule::MaxFileAge, 7, "Raise an Alarm if the Age of the file is greater than 7 day(s)",
       &THLResult::FileAge, 8, 7},
      {12, &THLAlarmRule::WebsiteResponded, 1, "Raise an Alarm if the website is not responding.",
       &THLResult::WebsiteResponded, 1, 0},
      // The heartbeat keeps AgentOK 2, which the database stores as the failing answer 1.
      {13, &THLAlarmRule::AgentOK, 2, "", &THLResult::AgentOK, 1, 0},
      {14, &THLAlarmRule::ServiceIsRunning, 1, "Raise an Alarm if this service is not running.",
       &THLResult::ServiceIsRunning, 1, 0},
      {15, &THLAlarmRule::HotfixIsInstalled, 0, "", &THLResult::HotfixIsInstalled, 1, 0},
      {16, &THLAlarmRule::ProcessIsRunning, 1, "Raise an Alarm if this Aplication is not running.",
       &THLResult::ProcessIsRunning, 1, 0},
  };
  for (const Case& c : cases) {
    THLAlarmRule rule;
    // The rule is filled for job 41 and must come back unsaved, with Id -1.
    FillDefaultAlarmRule(c.type, 41, settings, rule);
    EXPECT_EQ(rule.JobId, 41) << c.type;
    EXPECT_EQ(rule.Id, -1) << c.type;
    EXPECT_EQ(rule.*c.ruleField, c.ruleValue) << c.type;
    EXPECT_EQ(rule.Desc, c.desc) << c.type;
    // Tripping is tested on the rule as stored, so the heartbeat's 2 is checked as the column
    // reads it back.
    EXPECT_TRUE(Trips(Stored(rule), c.type, c.resultField, c.tripping)) << c.type;
    EXPECT_FALSE(Trips(Stored(rule), c.type, c.resultField, c.passing)) << c.type;
  }
  THLAlarmRule unknown;
  // Type 5 has no default: only JobId is set, and the description stays empty.
  FillDefaultAlarmRule(5, 8, settings, unknown);
  EXPECT_EQ(unknown.JobId, 8);
  EXPECT_EQ(unknown.Desc, "");
}

// Id 17 is what CopyBackAlarmRule must write into JobId, and the 4 ping attempts appear in the
// ping item text.
model::THLJob JobOfType(int32_t type) {
  model::THLJob job;
  job.Id = 17;
  job.Name = "The job";
  job.JobType = type;
  job.PingAttempts = 4;
  return job;
}

TEST(AlarmRuleDialog, ShowsTheRuleOfItsJob) {
  THLAlarmRule rule;
  rule.MaxCPUUseage = 250;
  rule.MaxFolderSize = 0;
  rule.MinDiskSpace = 12;
  const TAlarmRuleDialogValues cpu = AlarmRuleDialogValuesFrom(DialogModeEdit, JobOfType(8), rule);
  EXPECT_EQ(cpu.Limit, 100);  // clamped to the percent range
  EXPECT_EQ(cpu.JobItem, "The job");
  EXPECT_TRUE(cpu.JobSelected);
  EXPECT_EQ(cpu.PingItem, "");
  // A folder-size limit of 0 shows as 1, and the disk limit of 12 shows unchanged.
  EXPECT_EQ(AlarmRuleDialogValuesFrom(DialogModeEdit, JobOfType(4), rule).Limit, 1);
  EXPECT_EQ(AlarmRuleDialogValuesFrom(DialogModeEdit, JobOfType(6), rule).Limit, 12);
  // Copy mode leaves the job unselected, while add and edit select it.
  EXPECT_FALSE(AlarmRuleDialogValuesFrom(DialogModeCopy, JobOfType(6), rule).JobSelected);
  EXPECT_TRUE(AlarmRuleDialogValuesFrom(DialogModeAdd, JobOfType(6), rule).JobSelected);
  EXPECT_EQ(AlarmRuleDialogValuesFrom(DialogModeEdit, JobOfType(1), rule).PingItem,
            "Create an Alarm when 4 ping attempts fail");
}

TEST(AlarmRuleDialog, OkWritesTheValueOfTheJobsType) {
  struct Case {
    int32_t type;
    int32_t THLAlarmRule::*field;
    int32_t limit;     // given in the spin edit
    int32_t expected;  // stored in the field
    const char* desc;  // nullptr: unchanged
    int32_t consecutive;
  };
  // The CPU limit of 250 is stored as 100. Types with no spin edit store a fixed value whatever
  // was typed: ping 1, file exists 0 or 1, website 1, service 1, hotfix 0. Types 13 and 16 leave
  // the member at 7 and ConsecutiveResults at 5, while every other type resets ConsecutiveResults
  // to 1. The description is rewritten for the spin types and the website, using the typed limit.
  const Case cases[] = {
      {1, &THLAlarmRule::PingResult, 0, 1, nullptr, 1},
      {2, &THLAlarmRule::FileExists, 0, 0, nullptr, 1},
      {3, &THLAlarmRule::FileExists, 0, 1, nullptr, 1},
      {4, &THLAlarmRule::MaxFolderSize, 500, 500, "Raise an Alarm if the folder size is > 500Mb", 1},
      {6, &THLAlarmRule::MinDiskSpace, 20, 20, "Raise an Alarm if Disk Space is less than 20GB", 1},
      {7, &THLAlarmRule::MaxFileSize, 9999, 9999, "Raise an Alarm if the file size is > 9999Mb", 1},
      {8, &THLAlarmRule::MaxCPUUseage, 250, 100, "Raise an Alarm if the CPU useage is > 100%", 1},
      {9, &THLAlarmRule::MaxMemoryUseage, 75, 75, "Raise an Alarm if the Memory useage is > 75%", 1},
      {10, &THLAlarmRule::MaxUptime, 30, 30, "Raise an Alarm if the Uptime is > 30 day(s)", 1},
      {11, &THLAlarmRule::MaxFileAge, 3, 3, "Raise an Alarm if the Age of the file is greater than 3 day(s)", 1},
      {12, &THLAlarmRule::WebsiteResponded, 0, 1, "Raise an Alarm if the website is not responding.", 1},
      {13, &THLAlarmRule::AgentOK, 0, 7, nullptr, 5},
      {14, &THLAlarmRule::ServiceIsRunning, 0, 1, nullptr, 1},
      {15, &THLAlarmRule::HotfixIsInstalled, 0, 0, nullptr, 1},
      {16, &THLAlarmRule::ProcessIsRunning, 0, 7, nullptr, 5},
  };
  for (const Case& c : cases) {
    THLAlarmRule rule;
    // Sentinel values (JobId -1, Desc "before", ConsecutiveResults 5, the member set to 7) show
    // which fields CopyBackAlarmRule leaves untouched.
    rule.JobId = -1;
    rule.Desc = "before";
    rule.ConsecutiveResults = 5;
    rule.*c.field = 7;
    TAlarmRuleDialogValues values = AlarmRuleDialogValuesFrom(DialogModeEdit, JobOfType(c.type), rule);
    values.Limit = c.limit;
    CopyBackAlarmRule(values, JobOfType(c.type), rule);
    EXPECT_EQ(rule.JobId, 17) << c.type;
    EXPECT_EQ(rule.*c.field, c.expected) << c.type;
    EXPECT_EQ(rule.Desc, c.desc == nullptr ? "before" : c.desc) << c.type;
    EXPECT_EQ(rule.ConsecutiveResults, c.consecutive) << c.type;
  }
}

TEST(AlarmRuleDialog, AnEditedHotfixRuleTripsWhenNotInstalled) {
  THLAlarmRule rule;
  // The dialog writes 0 over the stored 1, as OkWritesTheValueOfTheJobsType shows. The rule then
  // trips on a result of 1 and not on 0, like the default rule for type 15.
  rule.HotfixIsInstalled = 1;
  CopyBackAlarmRule(AlarmRuleDialogValuesFrom(DialogModeEdit, JobOfType(15), rule), JobOfType(15), rule);
  EXPECT_TRUE(Trips(rule, 15, &THLResult::HotfixIsInstalled, 1));
  EXPECT_FALSE(Trips(rule, 15, &THLResult::HotfixIsInstalled, 0));
}

TEST(AlarmRuleDialog, SheetsInPageOrder) {
  const auto sheets = AlarmRuleSheets();
  // 14 sheets, one for each job type from 1 to 16 except 5 and 13.
  ASSERT_EQ(sheets.size(), 14u);
  EXPECT_EQ(sheets.front().Name, "tsPing");
  EXPECT_EQ(sheets.back().Name, "tsProcess");
  // The heartbeat type and type 5 have no sheet, so callers get nullptr.
  EXPECT_EQ(AlarmRuleSheetForJobType(13), nullptr);
  EXPECT_EQ(AlarmRuleSheetForJobType(5), nullptr);
  struct Case {
    int32_t type;
    const char* sheet;
    const char* caption;
    const char* spin;
  };
  const Case cases[] = {{1, "tsPing", "Ping rule", ""},
                        {2, "tsFileDoesNotExist", "File Does Not Exist", ""},
                        {3, "tsFileExists", "File Exists", ""},
                        {4, "tsMaxFolderSize", "Max Folder Size", "seMaxFolderSize"},
                        {6, "tsDiskFree", "Disk Free", "seDiskFree"},
                        {7, "tsFileSize", "File Size", "seMaxFileSize"},
                        {8, "tsCPUUseage", "CPU Useage", "seCPUUseage"},
                        {9, "tsMemoryUseage", "Memory Useage", "seMemUseage"},
                        {10, "tsUptime", "Up time", "seUptime"},
                        {11, "tsFileAge", "File Age", "seMaxFileAge"},
                        {12, "tsWebsite", "Website", ""},
                        {14, "tsService", "Service", ""},
                        {15, "tsHotfix", "Hotfix", ""},
                        {16, "tsProcess", "Application", ""}};
  // An empty spin name marks a sheet with no limit to type in.
  for (const Case& c : cases) {
    const TAlarmRuleSheetInfo* sheet = AlarmRuleSheetForJobType(c.type);
    ASSERT_NE(sheet, nullptr) << c.type;
    EXPECT_EQ(sheet->Name, c.sheet);
    EXPECT_EQ(sheet->Caption, c.caption);
    EXPECT_EQ(sheet->SpinName, c.spin);
  }
}

}  // namespace
}  // namespace harlune::core
