// The job-type table pinned row by row: captions and images, the agent command and the answer's
// keys, the missing-answer marker, the check kind, the alarm rule's limit with its texts, the
// default rule, the chart page and the two dialog sheets, each also as its users apply it.

#include <gtest/gtest.h>

#include <string>

#include "console/core/AlarmRuleDialogRules.h"
#include "console/core/AlarmTest.h"
#include "console/core/AnswerRecords.h"
#include "console/core/ChartData.h"
#include "console/core/CommandMessages.h"
#include "console/core/DefaultAlarmRule.h"
#include "console/core/JobDialogRules.h"
#include "console/core/JobTypeDescriptors.h"
#include "console/core/ViewImages.h"
#include "console/core/JobListText.h"
#include "console/core/ListTexts.h"
#include "protocol/Protocol.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using namespace core;

constexpr int32_t kLimitShown = 42;

// The value an answer of the row carries for its key at that position: 1 ("no") for a yes/no
// answer, else 10 and 11 (a disk's free space within its size).
int32_t AnswerValue(const TJobTypeAnswer& answer, int32_t position) {
  // Position advances only for answers that carry a key, so a row with two keyed measure answers
  // gets 10 for the first and 11 for the second. The reading check further down must skip empty
  // keys in the same way to get the same numbers.
  return answer.Range == TAnswerRange::YesNo ? 1 : 10 + position;
}

// Builds an answered completion that carries the job type and job id 1 in the parameter group.
// With `withValues` it also writes each keyed answer of the row into the result group. Without it,
// the result group stays empty, which gives the "silent" answer used below.
messaging::Completion Answer(int32_t jobType, bool withValues, const TJobTypeDescriptor& row) {
  messaging::Completion completion;
  completion.status = messaging::SendStatus::Answered;
  completion.document.SetInt(protocol::kParameterGroup, protocol::key::JobType, jobType);
  completion.document.SetInt(protocol::kParameterGroup, protocol::key::JobId, 1);
  int32_t position = 0;
  for (const TJobTypeAnswer& answer : row.Answers) {
    if (withValues && !answer.Key.empty())
      completion.document.SetInt(protocol::kResultGroup, answer.Key, AnswerValue(answer, position++));
  }
  return completion;
}

// Lookup is checked at both edges: each of 1 to 16 finds its own row, and 0, 17 and -1 find none.
TEST(JobTypeDescriptors, OneRowForEachTypeOneToSixteenInOrder) {
  ASSERT_EQ(JobTypeDescriptors().size(), 16U);
  for (int32_t type = 1; type <= 16; ++type) {
    ASSERT_NE(FindJobTypeDescriptor(type), nullptr) << type;
    EXPECT_EQ(FindJobTypeDescriptor(type)->JobType, type);
  }
  for (int32_t type : {0, 17, -1}) EXPECT_EQ(FindJobTypeDescriptor(type), nullptr) << type;
}

// The expected values for one descriptor row. It uses `string_view` members so that the table
// below can be `constexpr`.
struct TPinnedRow {
  int32_t JobType;
  std::string_view Caption;
  std::string_view RewriteCaption;
  int32_t Image;
  int32_t AlarmImage;
  TCheckKind Check;
  int32_t LimitMax;  // 0: no limit
  TChartPage Page;
  TJobSheet Sheet;
  std::string_view AlarmRuleSheet;
};

// Types 11 to 16 pin this as their alarm image.
constexpr int32_t kNone = kNoImage;
using K = TCheckKind;
using J = TJobSheet;

// Rows are kept in job-type order. The size check in the next test makes a row added to the real
// table fail until it is pinned here.
constexpr TPinnedRow kPinned[] = {
    {1, "Ping Host", "Ping Host", 22, 22, K::YesNo, 0, ChartPagePing, J::PingProperties, "tsPing"},
    {2, "File Must Exist", "File Must Exist", 28, 18, K::Measure, 0, ChartPageFileMustExist, J::FileMustExist,
     "tsFileDoesNotExist"},
    {3, "File Must Not Exist", "File Must Not Exist", 39, 18, K::Measure, 0, ChartPageFileMustNotExist,
     J::FileMustNotExist, "tsFileExists"},
    {4, "Check Folder Size", "Check Folder Size", 16, 16, K::Measure, 9999, ChartPageFolderSize, J::FolderSize,
     "tsMaxFolderSize"},
    {5, "Check UNC Location", "Check UNC Location", 15, 15, K::Other, 0, ChartPageNoResults, J::Start, ""},
    {6, "Check Disk Space", "Check Disk Space", 14, 14, K::Measure, 9999, ChartPageDiskFree, J::DiskFree, "tsDiskFree"},
    {7, "Check File Size", "Check File Size", 38, 38, K::Measure, 9999, ChartPageFileSize, J::FileSize, "tsFileSize"},
    {8, "Check CPU useage", "Check CPU useage", 20, 20, K::Measure, 100, ChartPageCPU, J::CPUUseage, "tsCPUUseage"},
    {9, "Check Memory useage", "Check Memory useage", 18, 18, K::Measure, 100, ChartPageMemory, J::MemoryUseage,
     "tsMemoryUseage"},
    {10, "Check Uptime", "Check Uptime", 21, 21, K::Measure, 9999, ChartPageUptime, J::Uptime, "tsUptime"},
    {11, "Check File Age", "Check File Age", 40, kNone, K::Measure, 9999, ChartPageFileAge, J::FileAge, "tsFileAge"},
    {12, "Check Website", "Check Website", 41, kNone, K::YesNo, 0, ChartPageWebsite, J::CheckWebsite, "tsWebsite"},
    {13, "Check Agent Heartbeat", "Check Agent", 42, kNone, K::YesNo, 0, ChartPageNoResults, J::AgentHeartbeat, ""},
    {14, "Check Service is running", "Check Service is running", 70, kNone, K::YesNo, 0, ChartPageServiceRunning,
     J::Service, "tsService"},
    {15, "Check Hotfix is installed", "Check Hotfix is installed", 71, kNone, K::YesNo, 0, ChartPageHotfixInstalled,
     J::Hotfix, "tsHotfix"},
    {16, "Check Process is running", "Check Process is running", 72, kNone, K::YesNo, 0, ChartPageProcessRunning,
     J::Application, "tsProcess"},
};

TEST(JobTypeDescriptors, EachRowHoldsItsPinnedValues) {
  ASSERT_EQ(std::size(kPinned), JobTypeDescriptors().size());
  for (const TPinnedRow& pinned : kPinned) {
    const TJobTypeDescriptor& row = *FindJobTypeDescriptor(pinned.JobType);
    SCOPED_TRACE(pinned.JobType);
    EXPECT_EQ(row.Caption, pinned.Caption);
    EXPECT_EQ(row.RewriteCaption, pinned.RewriteCaption);
    EXPECT_EQ(row.Image, pinned.Image);
    EXPECT_EQ(row.AlarmImage, pinned.AlarmImage);
    // The free function must agree with the row's field, so a change to one shows up against the
    // other.
    EXPECT_EQ(AlarmJobImage(row.JobType), pinned.AlarmImage);
    EXPECT_EQ(row.Check, pinned.Check);
    // A row without a limit compares as 0, which matches the pinned 0. Each row that has a limit
    // must also start its bounds at 1.
    EXPECT_EQ(row.Limit ? row.Limit->Bounds.Max : 0, pinned.LimitMax);
    if (row.Limit) {
      EXPECT_EQ(row.Limit->Bounds.Min, 1);
    }
    // A row without a chart reads as `ChartPageNoResults`, which is the page pinned for types 5
    // and 13.
    EXPECT_EQ(row.Chart ? row.Chart->Page : ChartPageNoResults, pinned.Page);
    EXPECT_EQ(row.Sheet, pinned.Sheet);
    EXPECT_EQ(row.AlarmRuleSheet, pinned.AlarmRuleSheet);
  }
}

// For each row, the check kind matches `CheckKindOf`. A row with command id 0 has no agent
// command, so reading even a full answer for it must yield nothing.
TEST(JobTypeDescriptors, CommandAnswerKeysAndMissingMarkerAreThoseOfTheAnswerReading) {
  for (const TJobTypeDescriptor& row : JobTypeDescriptors()) {
    EXPECT_EQ(CheckKindOf(row.JobType), row.Check) << row.JobType;
    if (row.CommandId == 0) {
      EXPECT_FALSE(ReadJobResult(Answer(row.JobType, true, row))) << row.JobType;
      continue;
    }
    model::THLJob job;
    job.JobType = row.JobType;
    // A job holding only its type is enough for `BuildJobCommand` to pick the row's command id.
    EXPECT_EQ(BuildJobCommand(job).commandId, row.CommandId) << row.JobType;

    const std::optional<TJobAnswer> answered = ReadJobResult(Answer(row.JobType, true, row));
    ASSERT_TRUE(answered) << row.JobType;
    EXPECT_FALSE(answered->Fault) << row.JobType;
    int32_t position = 0;
    for (const TJobTypeAnswer& answer : row.Answers) {
      if (!answer.Key.empty()) {
        // The row names, through a member pointer, the record field that each key fills. A disk
        // answer thus puts 10 and 11 into its two fields, in answer order.
        EXPECT_EQ(answered->Rec.*answer.Field, AnswerValue(answer, position++)) << row.JobType << " " << answer.Key;
      }
    }
    // A full answer must not count as a missing value.
    EXPECT_FALSE(ValueMissing(answered->Rec)) << row.JobType;

    // An answer without its keys holds no value; a heartbeat always answers, so its answer
    // without a yes is a failed one.
    const std::optional<TJobAnswer> silent = ReadJobResult(Answer(row.JobType, false, row));
    ASSERT_TRUE(silent) << row.JobType;
    if (row.JobType == protocol::jobtype::AgentHeartBeat) {
      // The heartbeat has no missing marker; a silent heartbeat reads as agent replied "no".
      EXPECT_EQ(silent->Rec.AgentReplied, protocol::kNo);
      continue;
    }
    EXPECT_FALSE(silent->Fault) << row.JobType;
    // With no keys present, the row's marker field takes the row's missing value. `ValueMissing`
    // then reports the record as carrying no value.
    EXPECT_EQ(silent->Rec.*row.MissingField, row.Missing) << row.JobType;
    EXPECT_TRUE(ValueMissing(silent->Rec)) << row.JobType;
  }
}

// Each default setting gets a distinct number from 81 to 87, so a row that reads the wrong setting
// produces a wrong number in the expected rule.
TEST(JobTypeDescriptors, TheDefaultRuleIsTheOneANewJobGets) {
  model::THLAdminCB settings;
  settings.SetDefaultMaxCPUUsage(81);
  settings.SetDefaultMinDiskSpace(82);
  settings.SetDefaultMaxFileAge(83);
  settings.SetDefaultMaxFileSize(84);
  settings.SetDefaultMaxFolderSize(85);
  settings.SetDefaultMaxMemoryUseage(86);
  settings.SetDefaultMaxUptime(87);
  for (const TJobTypeDescriptor& row : JobTypeDescriptors()) {
    model::THLAlarmRule made;
    FillDefaultAlarmRule(row.JobType, 7, settings, made);
    model::THLAlarmRule expected;
    expected.JobId = 7;
    if (row.Limit) {
      // Calls the row's settings getter through a member-function pointer. The description is the
      // start text, the number and the unit, for example the start text, then "85", then the unit
      // for the folder default.
      const int32_t limit = (settings.*row.Limit->Default)();
      expected.*row.Alarm->RuleField = limit;
      expected.Desc = std::string(row.Limit->DescStart) + std::to_string(limit) + std::string(row.Limit->DescUnit);
    } else if (row.DefaultAnswer) {
      expected.*row.Alarm->RuleField = row.DefaultAnswer->Answer;
      expected.Desc = row.DefaultAnswer->Desc;
    }
    SCOPED_TRACE(row.JobType);
    ExpectSameFields(made, expected);
  }
}

TEST(JobTypeDescriptors, ChartPagesAndDialogSheetsAreThoseOfTheWindow) {
  for (const TJobTypeDescriptor& row : JobTypeDescriptors()) {
    model::THLJob job;
    job.JobType = row.JobType;
    TChartInputs inputs;
    inputs.CachedJob = &job;
    const model::THLResultList noResults;
    // Even with no stored results, chart data exists exactly for the rows that name a chart.
    const std::optional<TChartData> chart = BuildChartData(row.JobType, inputs, noResults);
    EXPECT_EQ(chart.has_value(), row.Chart.has_value()) << row.JobType;
    EXPECT_EQ(chart ? chart->Page : ChartPageNoResults, row.Chart ? row.Chart->Page : ChartPageNoResults)
        << row.JobType;
    // Only yes/no charts have a fixed axis that ends at 1.0.
    EXPECT_EQ(chart && chart->FixedAxis && chart->AxisMax == 1.0, row.Chart && row.Chart->Kind == TChartKind::YesNo)
        << row.JobType;

    EXPECT_EQ(SheetForJobType(row.JobType).Sheet, row.Sheet) << row.JobType;
    const TAlarmRuleSheetInfo* sheet = AlarmRuleSheetForJobType(row.JobType);
    // A type without an alarm-rule sheet gets a null pointer, compared as an empty name. This
    // matches the "" pinned for types 5 and 13.
    EXPECT_EQ(sheet != nullptr ? sheet->Name : "", row.AlarmRuleSheet) << row.JobType;
  }
}

}  // namespace
}  // namespace harlune::testing
