// The job-type table row by row against what the console does with each type today: captions and
// images, the agent command and the answer's keys, the missing-answer marker, the check kind, the
// alarm rule's limit with its texts, the default rule, the chart page and the two dialog sheets.

#include <gtest/gtest.h>

#include <string>

#include "console/core/AlarmRuleDialogRules.h"
#include "console/core/AlarmRuleLimits.h"
#include "console/core/AnswerRecords.h"
#include "console/core/CommandMessages.h"
#include "console/core/DefaultAlarmRule.h"
#include "console/core/JobTypeDescriptors.h"
#include "console/core/JobTypeTable.h"
#include "protocol/Protocol.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using namespace core;

constexpr int32_t kLimitShown = 42;

messaging::Completion Answer(int32_t jobType, bool withValues, const TJobTypeDescriptor& row) {
  messaging::Completion completion;
  completion.status = messaging::SendStatus::Answered;
  completion.document.SetInt(protocol::kParameterGroup, protocol::key::JobType, jobType);
  completion.document.SetInt(protocol::kParameterGroup, protocol::key::JobId, 1);
  int64_t value = 10;
  for (const TJobTypeAnswer& answer : row.Answers) {
    if (withValues && !answer.Key.empty()) completion.document.SetInt(protocol::kResultGroup, answer.Key, value++);
  }
  return completion;
}

TEST(JobTypeDescriptors, OneRowForEachTypeOneToSixteenInOrder) {
  ASSERT_EQ(JobTypeDescriptors().size(), 16U);
  for (int32_t type = 1; type <= 16; ++type) {
    ASSERT_NE(FindJobTypeDescriptor(type), nullptr) << type;
    EXPECT_EQ(FindJobTypeDescriptor(type)->JobType, type);
  }
  for (int32_t type : {0, 17, -1}) EXPECT_EQ(FindJobTypeDescriptor(type), nullptr) << type;
}

TEST(JobTypeDescriptors, CaptionsAndImagesAreThoseOfTheJobAndAlarmLists) {
  for (const TJobTypeDescriptor& row : JobTypeDescriptors()) {
    const TJobTypeInfo* info = FindJobType(row.JobType);
    ASSERT_NE(info, nullptr) << row.JobType;
    EXPECT_EQ(row.Caption, info->Caption) << row.JobType;
    EXPECT_EQ(row.RewriteCaption, info->RewriteCaption) << row.JobType;
    EXPECT_EQ(row.Image, info->Image) << row.JobType;
    EXPECT_EQ(row.AlarmImage, info->AlarmImage) << row.JobType;
  }
}

TEST(JobTypeDescriptors, CommandAnswerKeysAndMissingMarkerAreThoseOfTheAnswerReading) {
  for (const TJobTypeDescriptor& row : JobTypeDescriptors()) {
    EXPECT_EQ(CheckKindOf(row.JobType), row.Check) << row.JobType;
    if (row.CommandId == 0) {
      EXPECT_FALSE(ReadJobResult(Answer(row.JobType, true, row))) << row.JobType;
      continue;
    }
    model::THLJob job;
    job.JobType = row.JobType;
    EXPECT_EQ(BuildJobCommand(job).commandId, row.CommandId) << row.JobType;

    const std::optional<TJobResultRec> answered = ReadJobResult(Answer(row.JobType, true, row));
    ASSERT_TRUE(answered) << row.JobType;
    int32_t value = 10;
    for (const TJobTypeAnswer& answer : row.Answers) {
      if (!answer.Key.empty()) {
        EXPECT_EQ((*answered).*answer.Field, value++) << row.JobType << " " << answer.Key;
      }
    }
    EXPECT_FALSE(ValueMissing(*answered)) << row.JobType;

    const std::optional<TJobResultRec> silent = ReadJobResult(Answer(row.JobType, false, row));
    ASSERT_TRUE(silent) << row.JobType;
    EXPECT_EQ((*silent).*row.MissingField, row.Missing) << row.JobType;
    EXPECT_TRUE(ValueMissing(*silent)) << row.JobType;
  }
}

TEST(JobTypeDescriptors, LimitsAndTheirTextsAreThoseOfTheAlarmRules) {
  for (const TJobTypeDescriptor& row : JobTypeDescriptors()) {
    const TAlarmRuleLimit* limit = FindAlarmRuleLimit(row.JobType);
    ASSERT_EQ(limit != nullptr, row.Limit.has_value()) << row.JobType;
    if (!row.Limit) {
      EXPECT_EQ(LimitRuleDesc(row.JobType, kLimitShown, TRuleDescKind::Default), "") << row.JobType;
      continue;
    }
    EXPECT_EQ(limit->Field, row.Limit->Field) << row.JobType;
    EXPECT_EQ(limit->Bounds.Min, row.Limit->Bounds.Min) << row.JobType;
    EXPECT_EQ(limit->Bounds.Max, row.Limit->Bounds.Max) << row.JobType;
    EXPECT_EQ(limit->Bounds.Design, row.Limit->Bounds.Design) << row.JobType;
    const std::string shown = std::to_string(kLimitShown);
    EXPECT_EQ(LimitRuleDesc(row.JobType, kLimitShown, TRuleDescKind::Default),
              std::string(row.Limit->DescStart) + shown + std::string(row.Limit->DescUnit));
    EXPECT_EQ(LimitRuleDesc(row.JobType, kLimitShown, TRuleDescKind::Edited),
              std::string(row.Limit->EditedDescStart) + shown + std::string(row.Limit->DescUnit));
  }
}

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
      const int32_t limit = (settings.*row.Limit->Default)();
      expected.*row.Limit->Field = limit;
      expected.Desc = std::string(row.Limit->DescStart) + std::to_string(limit) + std::string(row.Limit->DescUnit);
    } else if (row.DefaultAnswer) {
      expected.*row.DefaultAnswer->Field = row.DefaultAnswer->Answer;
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
    const std::optional<TChartData> chart = BuildChartData(row.JobType, inputs, noResults);
    EXPECT_EQ(chart.has_value(), row.Chart != TChartKind::None) << row.JobType;
    EXPECT_EQ(chart ? chart->Page : ChartPageNoResults, row.ChartPage) << row.JobType;
    EXPECT_EQ(chart && chart->FixedAxis && chart->AxisMax == 1.0, row.Chart == TChartKind::YesNo) << row.JobType;

    EXPECT_EQ(SheetForJobType(row.JobType).Sheet, row.Sheet) << row.JobType;
    const TAlarmRuleSheetInfo* sheet = AlarmRuleSheetForJobType(row.JobType);
    EXPECT_EQ(sheet != nullptr ? sheet->Name : "", row.AlarmRuleSheet) << row.JobType;
  }
}

}  // namespace
}  // namespace harlune::testing
