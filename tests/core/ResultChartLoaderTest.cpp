// The chart loader reads of each result only what its chart draws; the drawing it hands back is the
// drawing of the whole results as LoadResults reads them, for every job type, also for a job whose
// oldest result in the range has another type than the job.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "console/core/ChartData.h"
#include "console/core/ResultChartLoader.h"
#include "console/model/DBInterface.h"
#include "tests/core/CoreFixture.h"
#include "tests/fixtures/ConsoleDatabase.h"

namespace harlune::testing {
namespace {

// Each job gets 48 results, all inside a 3-day chart range.
constexpr int32_t kResultsPerJob = 48;
constexpr int32_t kRangeDays = 3;

// Every member varies, the yes/no answers over 0, 1 and 2, with a spike now and then.
model::THLResult VariedResult(int32_t jobId, int32_t type, int32_t i, model::TDateTime when) {
  // Values come from i, with spikes at some steps. For example, i = 0 gives CPU 99, disk space
  // left 900, folder size 9,000, memory 97, a ping result of 1 and a website answer of 1. The
  // yes/no fields cycle through 0, 1 and 2.
  model::THLResult r;
  r.JobId = jobId;
  r.JobType = type;
  r.LastRunTime = when;
  r.AgentOK = i % 3 == 0 ? 1 : 0;
  r.CPUUseage = i % 7 == 0 ? 99 : 10 + i;
  r.DaysUptime = i;
  r.DiskSize = 200'000 + i;
  r.DiskSpaceLeft = i % 11 == 0 ? 900 : 40'000 + 37 * i;
  r.FileAge = 3 * i;
  r.FileExists = i % 3;
  r.FileSize = 100 + 5 * i;
  r.FolderSize = i % 5 == 0 ? 9'000 : 200 + i;
  r.HotfixIsInstalled = (i + 1) % 3;
  r.JobResultType = i % 4;
  r.MemoryUseage = i % 9 == 0 ? 97 : 30 + i % 40;
  r.PingAttempts = 4;
  r.PingResultType = i % 13 == 0 ? 1 : 0;
  r.ProcessIsRunning = i % 2;
  r.ServiceIsRunning = (i + 2) % 3;
  r.WebsiteResponded = i % 5 == 0 ? 1 : 0;
  return r;
}

// Limits that the varied values fall on both sides of, for example CPU 10 + i passes 50 from i =
// 41 and the 99 spikes exceed it, so both in-limit and over-limit points get drawn.
model::THLAlarmRule LimitsRule(int32_t jobId) {
  model::THLAlarmRule rule;
  rule.JobId = jobId;
  rule.MaxCPUUseage = 50;
  rule.MinDiskSpace = 30;
  rule.MaxFileAge = 60;
  rule.MaxFileSize = 200;
  rule.MaxFolderSize = 1'000;
  rule.MaxMemoryUseage = 60;
  rule.MaxUptime = 30;
  return rule;
}

// Compares the two plans member by member, stopping once one side has no chart or no pie. Colours
// are checked with operator== inside EXPECT_TRUE.
void ExpectSamePlan(const core::TGraphPlan& read, const core::TGraphPlan& whole) {
  ASSERT_EQ(read.Action, whole.Action);
  EXPECT_EQ(read.NoResultsText, whole.NoResultsText);
  ASSERT_EQ(read.Chart.has_value(), whole.Chart.has_value());
  if (!whole.Chart) return;
  const core::TChartData& a = *read.Chart;
  const core::TChartData& b = *whole.Chart;
  EXPECT_EQ(a.Page, b.Page);
  EXPECT_EQ(a.SeriesTitle, b.SeriesTitle);
  EXPECT_EQ(a.ResultCount, b.ResultCount);
  EXPECT_DOUBLE_EQ(a.AxisMin, b.AxisMin);
  EXPECT_DOUBLE_EQ(a.AxisMax, b.AxisMax);
  EXPECT_TRUE(a.PointFill == b.PointFill);
  ASSERT_EQ(a.Points.size(), b.Points.size());
  for (std::size_t i = 0; i < b.Points.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_DOUBLE_EQ(a.Points[i].X, b.Points[i].X);
    EXPECT_DOUBLE_EQ(a.Points[i].Y, b.Points[i].Y);
    EXPECT_EQ(a.Points[i].Label, b.Points[i].Label);
    EXPECT_TRUE(a.Points[i].Colour == b.Points[i].Colour);
  }
  ASSERT_EQ(a.Pie.has_value(), b.Pie.has_value());
  if (!b.Pie) return;
  ASSERT_EQ(a.Pie->Slices.size(), b.Pie->Slices.size());
  for (std::size_t i = 0; i < b.Pie->Slices.size(); ++i) {
    EXPECT_DOUBLE_EQ(a.Pie->Slices[i].Value, b.Pie->Slices[i].Value);
    EXPECT_EQ(a.Pie->Slices[i].Label, b.Pie->Slices[i].Label);
    EXPECT_TRUE(a.Pie->Slices[i].Colour == b.Pie->Slices[i].Colour);
  }
}

struct TChartCase {
  int32_t JobType;      // the job's type now
  int32_t ResultsType;  // the type its results were stored with
};

// Covers types 1 to 16 except 13 with results of the same type, plus two jobs whose results have
// another type than the job.
TEST(ResultChartLoader, DrawsWhatTheWholeResultsDrawForEveryJobType) {
  ConsoleDatabase console;
  auto db = console.NewInterface();
  db->CreateOrUpgradeDatabase(true);
  db->Connect();
  std::vector<TChartCase> cases;
  for (int32_t type = 1; type <= 16; ++type) {
    if (type != 13) cases.push_back({type, type});
  }
  cases.push_back({1, 6});  // a disk job changed to ping: the disk chart of its results
  cases.push_back({6, 1});  // and the other way round

  const model::TDateTime now = model::Now();
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const int32_t jobId = 100 + static_cast<int32_t>(c);
    for (int32_t i = 0; i < kResultsPerJob; ++i) {
      // From i = 0 at now - 1.95 days up to i = 47 at about now - 0.09 days: all inside the 3-day
      // range and in the past.
      const model::TDateTime when = now - 1.95 + 1.9 * i / kResultsPerJob;
      ASSERT_TRUE(db->AddResult(VariedResult(jobId, cases[c].ResultsType, i, when)));
    }
  }

  std::optional<core::TGraphPlan> ready;
  std::string failure;
  // The loader opens its own connection for each request through the first callback. It hands back
  // plans through the second callback and error messages through the third.
  core::TResultChartLoader loader(
      [&console] {
        auto own = console.NewInterface();
        own->Connect();
        return own;
      },
      [&](const core::TChartRequest&, const core::TGraphPlan& plan) { ready = plan; },
      [&](const std::string& message) { failure = message; });

  for (std::size_t c = 0; c < cases.size(); ++c) {
    const TChartCase& chartCase = cases[c];
    SCOPED_TRACE("job type " + std::to_string(chartCase.JobType) + ", results of type " +
                 std::to_string(chartCase.ResultsType));
    core::TChartRequest request;
    request.JobId = 100 + static_cast<int32_t>(c);
    request.Job.Id = request.JobId;
    request.Job.JobType = chartCase.JobType;
    request.Rule = LimitsRule(request.JobId);
    request.SelectedJobName = "job " + std::to_string(c);
    request.GraphRange = kRangeDays;

    // The inputs mirror the request, so PlanResultCharts over the fully loaded list gives the plan
    // the loader must match.
    core::TChartInputs inputs;
    inputs.JobId = request.JobId;
    inputs.CachedJob = &request.Job;
    inputs.Rule = &*request.Rule;
    inputs.SelectedJobName = request.SelectedJobName;
    inputs.GraphRange = request.GraphRange;
    model::THLResultList whole;
    db->LoadResults(request.JobId, kRangeDays, whole);
    ASSERT_EQ(whole.Count(), kResultsPerJob);
    const core::TGraphPlan expected = core::PlanResultCharts(inputs, whole);

    // Cleared so that a plan left from the previous case cannot pass for this one.
    ready.reset();
    loader.Request(request);
    ASSERT_TRUE(ProcessUntil([&] { return !loader.Busy(); }));
    ASSERT_EQ(failure, "");
    ASSERT_TRUE(ready.has_value());
    ExpectSamePlan(*ready, expected);
  }
}

TEST(ResultChartLoader, AResultStoredAfterTheClockWentBackIsDrawnInItsPlace) {
  ConsoleDatabase console;
  auto db = console.NewInterface();
  db->CreateOrUpgradeDatabase(true);
  db->Connect();
  constexpr int32_t kJobId = 7;
  // Flooring at 1440 per day puts now on a whole minute, so the result at now and its repeat have
  // identical times.
  const model::TDateTime now = std::floor(model::Now() * 1440.0) / 1440.0;  // a whole minute
  for (int32_t i = 0; i < 6; ++i)  // one result every 10 minutes up to now
    ASSERT_TRUE(db->AddResult(VariedResult(kJobId, 1, i, now - (5 - i) * 10.0 / 1440)));

  std::optional<core::TGraphPlan> ready;
  core::TResultChartLoader loader(
      [&console] {
        auto own = console.NewInterface();
        own->Connect();
        return own;
      },
      [&](const core::TChartRequest&, const core::TGraphPlan& plan) { ready = plan; },
      [](const std::string& message) { FAIL() << message; });
  core::TChartRequest request;
  request.JobId = kJobId;
  request.Job.Id = kJobId;
  request.Job.JobType = 1;
  request.SelectedJobName = "ping";
  // A 30-day range, with Today fixing which days it covers.
  request.GraphRange = 30;
  request.Today = std::floor(now);
  // Returns 0 when no chart came back, so a missing plan fails the count check instead of
  // crashing.
  const auto draw = [&] {
    ready.reset();
    loader.Request(request);
    EXPECT_TRUE(ProcessUntil([&] { return !loader.Busy(); }));
    return ready && ready->Chart ? ready->Chart->ResultCount : 0;
  };
  ASSERT_EQ(draw(), 6u);

  // The clock went back an hour: new answers lie before the newest drawn point. One answer the
  // range read already comes as stored too, and one lies before the range.
  std::vector<model::THLResult> stored = {VariedResult(kJobId, 1, 6, now - 60.0 / 1440),
                                          VariedResult(kJobId, 1, 7, now - 59.0 / 1440),
                                          VariedResult(kJobId, 1, 8, now - 35.0 / 1440),
                                          VariedResult(kJobId, 1, 5, now),
                                          VariedResult(kJobId, 1, 9, std::floor(now) - 31)};
  for (const model::THLResult& result : stored) {
    // The repeat at now is already stored, so it is only reported to the loader, not added.
    if (result.LastRunTime != now) {
      ASSERT_TRUE(db->AddResult(result));
    }
    loader.ResultStored(result);
  }
  // 6 + 3: the repeat is not counted twice, and the one outside the range is not drawn.
  ASSERT_EQ(draw(), 9u);

  core::TChartInputs inputs;
  inputs.JobId = kJobId;
  inputs.CachedJob = &request.Job;
  inputs.SelectedJobName = request.SelectedJobName;
  inputs.GraphRange = request.GraphRange;
  model::THLResultList whole;
  db->LoadResults(kJobId, request.GraphRange, whole);
  // Loading the whole range again also gives 9, and the plan must equal the one built from that
  // full list.
  ASSERT_EQ(whole.Count(), 9);
  ExpectSamePlan(*ready, core::PlanResultCharts(inputs, whole));
}

}  // namespace
}  // namespace harlune::testing
