/*
 * Tests the chart builders that turn a job's results into points, colours, titles and an optional
 * pie. BuildChartData chooses a layout by type number. PlanResultCharts picks a builder from the
 * oldest result's type, or reports that there are no results or nothing to draw. The fixture keeps
 * Job and Rule as members and passes pointers to them in TChartInputs, so a change to either is
 * seen by the next build. The gigabyte helpers round megabytes to hundredths and format them with
 * a chosen separator.
 */
#include <gtest/gtest.h>

#include <functional>

#include "console/core/ChartData.h"
#include "ViewFixtures.h"

namespace harlune::core {
namespace {

using testing::FixedNow;
using testing::MakeJob;

// Each result is one twenty-fourth of a unit later than the one before, starting one unit before
// FixedNow(). Index order is therefore time order, and index 0 is the oldest.
model::THLResult MakeResult(int32_t type, int32_t index, const std::function<void(model::THLResult&)>& fill) {
  model::THLResult result;
  result.JobId = 5;
  result.JobType = type;
  result.LastRunTime = FixedNow() - 1.0 + index / 24.0;
  fill(result);
  return result;
}

class ChartDataTest : public ::testing::Test {
 protected:
  // Job is rebuilt on every call. CachedJob and Rule point into the fixture, so they stay valid
  // for the test's life and reflect any later edits.
  TChartInputs Inputs(int32_t type, bool withRule) {
    Job = MakeJob(5, "Disk C", type);
    Job.LastResultSuccess = true;
    TChartInputs inputs;
    inputs.JobId = 5;
    inputs.CachedJob = &Job;
    inputs.Rule = withRule ? &Rule : nullptr;
    inputs.SelectedJobName = "Disk C";
    inputs.GraphRange = 7;
    return inputs;
  }
  void Add(int32_t type, const std::function<void(model::THLResult&)>& fill) {
    // The current count becomes the index, so each added result is later than the previous ones.
    Results.Add(std::make_unique<model::THLResult>(MakeResult(type, Results.Count(), fill)));
  }

  model::THLJob Job;
  model::THLAlarmRule Rule;
  model::THLResultList Results;
};

struct YesNoCase {
  int32_t Type;
  int32_t Page;
  const char* AxisTitle;
  const char* TitleStart;
  int32_t model::THLResult::* Field;
  // This is the field value counted as success. Only type 3 treats 1 as success; every other case
  // here uses 0.
  int32_t SuccessAnswer;
};

TEST_F(ChartDataTest, YesNoTypesPlotOneForSuccess) {
  using R = model::THLResult;
  const YesNoCase cases[] = {
      {1, 1, "Ping results", "Ping results for job ", &R::PingResultType, 0},
      {2, 6, "File Must Exist results", "File Must Exist results for job ", &R::FileExists, 0},
      {3, 7, "File Must Not Exist results", "File Must Not Exist results for job ", &R::FileExists, 1},
      {12, 11, "Website results", "Website results for job ", &R::WebsiteResponded, 0},
      {14, 12, "Service Running results", "Service Running results for job ", &R::ServiceIsRunning, 0},
      {15, 13, "Hotfix installed results", "Hotfix Installed results for job ", &R::HotfixIsInstalled, 0},
      {16, 14, "Process Running results", "Process Running results for job ", &R::ProcessIsRunning, 0},
  };
  for (const YesNoCase& c : cases) {
    SCOPED_TRACE(c.Type);
    Results.Clear();
    // Three results hold 0, 1 and 2 in the case's field. Only the one equal to SuccessAnswer plots
    // 1 in the success colour, so a value of 2 is a failure like the other.
    for (int32_t answer : {0, 1, 2}) Add(c.Type, [&](R& r) { r.*c.Field = answer; });
    const auto chart = BuildChartData(c.Type, Inputs(c.Type, true), Results);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Page, c.Page);
    EXPECT_EQ(chart->AxisTitle, c.AxisTitle);
    EXPECT_EQ(chart->SeriesTitle, std::string(c.TitleStart) + "\"Disk C\" Over the last 7 day(s)");
    EXPECT_TRUE(chart->FixedAxis);
    EXPECT_EQ(chart->AxisMin, 0.0);
    EXPECT_EQ(chart->AxisMax, 1.0);
    EXPECT_EQ(chart->PointFill, kSuccessColour);
    EXPECT_EQ(chart->LineColour, kSilverColour);
    ASSERT_EQ(chart->Points.size(), 3u);
    for (int32_t answer = 0; answer < 3; ++answer) {
      const TChartPoint& point = chart->Points[static_cast<std::size_t>(answer)];
      const bool success = answer == c.SuccessAnswer;
      EXPECT_EQ(point.Y, success ? 1.0 : 0.0);
      EXPECT_EQ(point.Colour, success ? kSuccessColour : kFailureColour);
      EXPECT_EQ(point.Label, "");
      // Points keep the results' order, and X is each result's LastRunTime unchanged.
      EXPECT_EQ(point.X, Results.GetItem(answer).LastRunTime);
    }
    EXPECT_FALSE(chart->Pie);
  }
}

struct MeasuredCase {
  int32_t Type;
  int32_t Page;
  const char* AxisTitle;
  const char* TitleStart;
  int32_t model::THLResult::* Field;
  int32_t model::THLAlarmRule::* Limit;
  const char* LabelOf95;  // "" for an unlabelled type
};

TEST_F(ChartDataTest, MeasuredTypesAreRedAboveTheLimit) {
  using R = model::THLResult;
  using A = model::THLAlarmRule;
  const MeasuredCase cases[] = {
      {4, 9, "Folder Size results", "Folder Size results for job ", &R::FolderSize, &A::MaxFolderSize, "95MB"},
      {7, 8, "File Size results", "File Size results for job ", &R::FileSize, &A::MaxFileSize, "95Mb"},
      {8, 2, "CPU Useage results", "CPU Useage results for job ", &R::CPUUseage, &A::MaxCPUUseage, ""},
      {9, 10, "Memory Useage result Disk C", "Memory Useage results for job ", &R::MemoryUseage, &A::MaxMemoryUseage,
       "95%"},
      {10, 3, "Day(s) Uptime results", "Days Uptime results for job ", &R::DaysUptime, &A::MaxUptime, "95"},
      {11, 4, "File Age results", "File Age results for job ", &R::FileAge, &A::MaxFileAge, "95"},
  };
  for (const MeasuredCase& c : cases) {
    SCOPED_TRACE(c.Type);
    Results.Clear();
    Rule = model::THLAlarmRule{};
    // The limit is 90 and the values are 95, 90 and 10. Only 95 is red, so a value equal to the
    // limit still counts as success.
    Rule.*c.Limit = 90;
    for (int32_t value : {95, 90, 10}) Add(c.Type, [&](R& r) { r.*c.Field = value; });
    const auto chart = BuildChartData(c.Type, Inputs(c.Type, true), Results);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Page, c.Page);
    EXPECT_EQ(chart->AxisTitle, c.AxisTitle);
    EXPECT_EQ(chart->SeriesTitle, std::string(c.TitleStart) + "\"Disk C\" Over the last 7 day(s)");
    // Only type 9 has a fixed axis, with a maximum of 100.
    EXPECT_EQ(chart->FixedAxis, c.Type == 9);
    if (c.Type == 9) {
      EXPECT_EQ(chart->AxisMax, 100.0);
    }
    ASSERT_EQ(chart->Points.size(), 3u);
    EXPECT_EQ(chart->Points[0].Y, 95.0);
    EXPECT_EQ(chart->Points[0].Colour, kFailureColour);
    EXPECT_EQ(chart->Points[1].Colour, kSuccessColour);
    EXPECT_EQ(chart->Points[2].Colour, kSuccessColour);
    EXPECT_EQ(chart->Points[0].Label, c.LabelOf95);

    // Without a rule the limit is -1: every point red.
    const auto noRule = BuildChartData(c.Type, Inputs(c.Type, false), Results);
    ASSERT_TRUE(noRule);
    for (const TChartPoint& point : noRule->Points) EXPECT_EQ(point.Colour, kFailureColour);
  }
}

TEST_F(ChartDataTest, DiskFreeInGigabytesWithAUsedAndFreePie) {
  // 5000 MB plots as 4.88 GB, below the limit of 10, so it is red. 51200 MB plots as 50 GB, so it
  // is green.
  Rule.MinDiskSpace = 10;
  Add(6, [](model::THLResult& r) {
    r.DiskSpaceLeft = 5000;  // 4.8828... GB
    r.DiskSize = 102400;
  });
  Add(6, [](model::THLResult& r) {
    r.DiskSpaceLeft = 51200;
    r.DiskSize = 102400;
  });
  const auto chart = BuildChartData(6, Inputs(6, true), Results);
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->Page, ChartPageDiskFree);
  EXPECT_EQ(chart->AxisTitle, "Disk Free GB");
  EXPECT_EQ(chart->SeriesTitle, "Disk Free job \"Disk C\" Over the last 7 day(s)");
  EXPECT_FALSE(chart->FixedAxis);
  ASSERT_EQ(chart->Points.size(), 2u);
  // Y is the value rounded to hundredths, not the exact 4.8828.
  EXPECT_DOUBLE_EQ(chart->Points[0].Y, 4.88);
  EXPECT_EQ(chart->Points[0].Label, "4.88GB");
  EXPECT_EQ(chart->Points[0].Colour, kFailureColour);
  EXPECT_DOUBLE_EQ(chart->Points[1].Y, 50.0);
  EXPECT_EQ(chart->Points[1].Label, "50GB");
  EXPECT_EQ(chart->Points[1].Colour, kSuccessColour);

  ASSERT_TRUE(chart->Pie);  // from the newest result
  EXPECT_EQ(chart->Pie->Title, "Disk Space");
  EXPECT_EQ(chart->Pie->AxisTitle, "Disk Free GB");
  ASSERT_EQ(chart->Pie->Slices.size(), 2u);
  // The pie uses the second, newest result. Its size of 102400 MB is 100 GB, which splits into 50
  // used and 50 free.
  EXPECT_DOUBLE_EQ(chart->Pie->Slices[0].Value, 50.0);  // used: size minus free
  EXPECT_EQ(chart->Pie->Slices[0].Label, "Used 50GB");
  EXPECT_EQ(chart->Pie->Slices[0].Colour, kDiskUsedColour);
  EXPECT_DOUBLE_EQ(chart->Pie->Slices[1].Value, 50.0);
  EXPECT_EQ(chart->Pie->Slices[1].Label, "Free 50GB");
  EXPECT_EQ(chart->Pie->Slices[1].Colour, kWhiteColour);

  // Without a rule every disk point is green (free space >= -1).
  const auto noRule = BuildChartData(6, Inputs(6, false), Results);
  for (const TChartPoint& point : noRule->Points) EXPECT_EQ(point.Colour, kSuccessColour);
  // The newest result's 50 GB free is below 60, so the used slice takes the failure colour.
  Rule.MinDiskSpace = 60;  // the newest result below the limit: the used slice turns red
  EXPECT_EQ(BuildChartData(6, Inputs(6, true), Results)->Pie->Slices[0].Colour, kFailureColour);
}

TEST(ChartNumbers, GigabyteRoundingAndText) {
  // Hundredths are megabytes × 100 / 1024, rounded. For example, 5000 gives 488.28, which rounds
  // to 488 and reads "4.88"; 1126 gives 109.96, which rounds to 110 and reads "1.1". Trailing
  // zeros are dropped from the text, as in 150 reading "1.5".
  const std::tuple<int64_t, int64_t, const char*> cases[] = {
      {0, 0, "0"},          {1024, 100, "1"},      {51200, 5000, "50"},  {1536, 150, "1.5"},
      {5000, 488, "4.88"},  {1029, 100, "1"},      // 1.0048828 rounds down
      {1030, 101, "1.01"},  {-1, 0, "0"},          // a missing measure
      {1126, 110, "1.1"},   {102399, 10000, "100"},
  };
  for (const auto& [mb, hundredths, text] : cases) {
    EXPECT_EQ(MegabytesToHundredthsGB(mb), hundredths) << mb;
    EXPECT_EQ(HundredthsText(MegabytesToHundredthsGB(mb), '.'), text) << mb;
  }
  // 0.125 GB (128 MB) is 12.5 hundredths: the tie goes to the even 12; 0.135 ... 138.24 MB is no tie.
  EXPECT_EQ(MegabytesToHundredthsGB(128), 12);
  EXPECT_EQ(MegabytesToHundredthsGB(384), 38);  // 37.5 -> 38
  // The separator is a parameter, so 1250 hundredths read "12,5" with a comma.
  EXPECT_EQ(HundredthsText(1250, ','), "12,5");
  EXPECT_EQ(HundredthsText(-50, '.'), "-0.5");
  // Values below one hundredth-unit are padded with a leading zero, so 7 reads "0.07".
  EXPECT_EQ(HundredthsText(7, '.'), "0.07");
}

TEST_F(ChartDataTest, PlanChoosesByTheOldestResult) {
  // The job is type 9, but the oldest result is type 8, so the CPU builder is chosen. Every result
  // is then read through CPUUseage, which makes the second point 60.
  Add(8, [](model::THLResult& r) { r.CPUUseage = 50; });  // oldest: a CPU result for a memory job
  Add(9, [](model::THLResult& r) { r.CPUUseage = 60; });
  const TGraphPlan plan = PlanResultCharts(Inputs(9, true), Results);
  ASSERT_EQ(plan.Action, TGraphAction::DrawChart);
  EXPECT_EQ(plan.Chart->Page, ChartPageCPU);
  ASSERT_EQ(plan.Chart->Points.size(), 2u);  // all results through that builder
  EXPECT_EQ(plan.Chart->Points[1].Y, 60.0);

  Results.Clear();
  // The oldest result is type 13, which has no builder, so nothing is drawn even though a disk
  // result follows.
  Add(13, [](model::THLResult& r) { r.AgentOK = 0; });  // a type without a builder
  Add(6, [](model::THLResult& r) { r.DiskSpaceLeft = 1; });
  EXPECT_EQ(PlanResultCharts(Inputs(6, true), Results).Action, TGraphAction::DrawNothing);
  // Types 0, 5 and 17 have no builder, so BuildChartData returns an empty result for them.
  for (int32_t type : {0, 5, 17}) EXPECT_FALSE(BuildChartData(type, Inputs(6, true), Results)) << type;
}

TEST_F(ChartDataTest, NoResultsAndJobsWithoutCharts) {
  const TGraphPlan plan = PlanResultCharts(Inputs(1, true), Results);
  EXPECT_EQ(plan.Action, TGraphAction::ShowNoResults);
  EXPECT_EQ(plan.NoResultsText,
            "There are no results to display for Job \"Disk C\"\r\rPlease try expanding the date range by clicking "
            "one of the buttons above. e.g. \"1 Week\"");

  TChartInputs notCached = Inputs(1, true);
  notCached.CachedJob = nullptr;
  EXPECT_FALSE(JobHasCharts(nullptr));
  // With no cached job, the name is empty. The first 42 characters run up to and include the pair
  // of quotes.
  EXPECT_EQ(PlanResultCharts(notCached, Results).NoResultsText.substr(0, 42),
            "There are no results to display for Job \"\"");
  model::THLJob heartbeat = MakeJob(5, "hb", 13);
  EXPECT_FALSE(JobHasCharts(&heartbeat));
  model::THLJob ping = MakeJob(5, "p", 1);
  EXPECT_TRUE(JobHasCharts(&ping));

  Add(1, [](model::THLResult& r) { r.PingResultType = 0; });
  TChartInputs hb = Inputs(13, true);  // a job that became a heartbeat job: the builder stops
  EXPECT_EQ(PlanResultCharts(hb, Results).Action, TGraphAction::DrawNothing);
  TChartInputs failed = Inputs(1, true);
  // failed.CachedJob points at the fixture's Job, so this change made after Inputs turns the point
  // fill to the failure colour.
  Job.LastResultSuccess = false;
  EXPECT_EQ(BuildChartData(1, failed, Results)->PointFill, kFailureColour);
}

TEST(ChartLookups, FirstRuleAndCachedJob) {
  model::THLAlarmRuleList rules;
  for (int32_t i = 0; i < 3; ++i) {
    auto rule = std::make_unique<model::THLAlarmRule>();
    rule->Id = 10 + i;
    // The rules have ids 10, 11 and 12, with job ids 1, 2 and 2. The first rule for job 2 in list
    // order is 11.
    rule->JobId = i == 0 ? 1 : 2;
    rules.Add(std::move(rule));
  }
  EXPECT_EQ(FindFirstRuleOfJob(rules, 2)->Id, 11);
  EXPECT_EQ(FindFirstRuleOfJob(rules, 3), nullptr);
  model::THLJobList jobs;
  testing::AddJob(jobs, MakeJob(4, "a", 1));
  EXPECT_EQ(FindCachedJob(jobs, 4)->Name, "a");
  EXPECT_EQ(FindCachedJob(jobs, 5), nullptr);
}

}  // namespace
}  // namespace harlune::core
