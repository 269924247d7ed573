/*
 * Checks the chart code that turns large result series into something drawable. ThinToColumns must
 * cut points to a bounded count per pixel column while keeping spikes, failures, the ends and the
 * overall extremes. FittingTimeTicks must land ticks on round clock times, and NiceValueScale must
 * give round bounds that enclose the data. BuildChartData is then run over 100,000 disk results at
 * several widths. It must stay within the plot width, keep the single failure and label only the
 * newest point. Only the last test uses the shared job fixtures; the others build their inputs
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "console/core/ChartAxes.h"
#include "console/core/ChartData.h"
#include "console/core/ChartThinning.h"
#include "ViewFixtures.h"

namespace harlune::core {
namespace {

// Evenly spaced points over one day with the value of each index.
std::vector<TThinningPoint> Series(std::size_t count, const std::function<double(std::size_t)>& value) {
  // Point i sits at day 46000 plus i/count, so the points span one day and the last falls just
  // short of 46001; with count 4 they land at 46000, 46000.25, 46000.5 and 46000.75.
  std::vector<TThinningPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = {46000.0 + static_cast<double>(i) / count, value(i)};
  return points;
}

// One thinning scenario: how many points, how many pixel columns they are squeezed into, the value
// at each index, and the indexes that must survive.
struct ThinningCase {
  const char* Name;
  std::size_t Count;
  int Columns;
  std::function<double(std::size_t)> Value;
  std::vector<std::size_t> MustKeep;  // spikes, failures, the ends
};

TEST(ChartThinning, KeepsEverySpikeAndBoundsThePoints) {
  // In the yes/no case the failures sit at 5 + 99,991·k, giving 5, 99,996 and, for k = 10,
  // 999,915, the last below a million. In the two-spikes case, 10,000 points over 10 columns put
  // indexes 3 and 5 in the same first column, so both the high and the low of one column must be
  // kept.
  const ThinningCase cases[] = {
      {"flat with one spike up", 100'000, 250, [](std::size_t i) { return i == 54'321 ? 500.0 : 10.0; }, {0, 54'321, 99'999}},
      {"flat with one drop", 100'000, 250, [](std::size_t i) { return i == 7 ? 0.0 : 1.0; }, {0, 7, 99'999}},
      {"yes/no with single failures", 1'000'000, 300,
       [](std::size_t i) { return i % 99'991 == 5 ? 0.0 : 1.0; }, {5, 99'996, 999'915}},
      {"two spikes in one column", 10'000, 10, [](std::size_t i) { return i == 3 ? 9.0 : i == 5 ? -9.0 : 0.0; }, {3, 5}},
      {"saw tooth", 50'000, 100, [](std::size_t i) { return static_cast<double>(i % 17); }, {0, 49'999}},
  };
  for (const ThinningCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TThinningPoint> points = Series(c.Count, c.Value);
    const std::vector<std::size_t> kept = ThinToColumns(points, c.Columns);
    // At most four indexes a column: 250 columns allow 1,000 of the 100,000 points.
    EXPECT_LE(kept.size(), static_cast<std::size_t>(c.Columns) * 4);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    // Sorted plus no equal neighbours means strictly increasing, which the binary_search below
    // relies on.
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());  // no index twice
    for (std::size_t index : c.MustKeep) EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), index)) << index;
    // The drawn extremes are those of all points.
    const auto byY = [](const TThinningPoint& a, const TThinningPoint& b) { return a.Y < b.Y; };
    const auto [low, high] = std::minmax_element(points.begin(), points.end(), byY);
    // Starting from the first kept point needs a non-empty result, which every case gives since
    // each has far more points than columns.
    double keptLow = points[kept.front()].Y, keptHigh = keptLow;
    for (std::size_t index : kept) {
      keptLow = std::min(keptLow, points[index].Y);
      keptHigh = std::max(keptHigh, points[index].Y);
    }
    EXPECT_EQ(keptLow, low->Y);
    EXPECT_EQ(keptHigh, high->Y);
  }
}

TEST(ChartThinning, FewPointsOrNoWidthKeepEveryPoint) {
  const std::vector<TThinningPoint> points = Series(40, [](std::size_t i) { return static_cast<double>(i); });
  // Zero or negative columns keep everything, and so do 10 columns, since 40 points fit within
  // four a column; 500 columns exceed the point count.
  for (int columns : {0, -1, 10, 500}) EXPECT_EQ(ThinToColumns(points, columns).size(), 40u) << columns;
  // Five columns hold eight rising points each; only the first and last of each column count,
  // giving 5 × 2 = 10.
  EXPECT_EQ(ThinToColumns(points, 5).size(), 10u);  // rising: each column's first is its lowest, its last its highest
  EXPECT_TRUE(ThinToColumns({}, 100).empty());
  // A thousand points at one instant can fall in one column only, so no more than four survive.
  const std::vector<TThinningPoint> sameTime(1000, TThinningPoint{46000.0, 1.0});
  EXPECT_LE(ThinToColumns(sameTime, 10).size(), 4u);
}

struct TickCase {
  const char* Name;
  double From;
  double To;
  int MaxTicks;
  double StepDays;
};

TEST(ChartAxes, TimeTicksFallOnRoundTimes) {
  constexpr double kMinute = 1.0 / 1440.0;
  constexpr double kHour = 1.0 / 24.0;
  const TickCase cases[] = {
      {"one hour", 46000.0 + 10.3 * kHour, 46000.0 + 11.3 * kHour, 8, 10 * kMinute},
      {"one day", 46000.2, 46001.2, 10, 3 * kHour},
      {"one day, narrow plot", 46000.2, 46001.2, 3, 12 * kHour},
      {"thirty days", 46000.37, 46030.37, 12, 7.0},
      {"half a year", 46000.5, 46180.5, 12, 28.0},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Labels of 75 pixels with 8 between them: MaxTicks of them across the plot.
    const TTimeTicks ticks = FittingTimeTicks(c.From, c.To, c.MaxTicks * 83.0, 75.0, 8.0, 40.0);
    EXPECT_NEAR(ticks.StepDays, c.StepDays, 1e-12);
    EXPECT_GE(ticks.Count, 1);
    EXPECT_LE(ticks.Count, c.MaxTicks);
    // Every tick lies within From..To, give or take rounding.
    EXPECT_GE(ticks.First, c.From - 1e-9);
    EXPECT_LE(ticks.First + (ticks.Count - 1) * ticks.StepDays, c.To + 1e-9);
    // A whole number of steps from midnight of day 0: the clock shows round times.
    const double steps = ticks.First / ticks.StepDays;
    EXPECT_NEAR(steps, std::round(steps), 1e-6);
  }
}

struct ScaleCase {
  const char* Name;
  double Lowest;
  double Highest;
  double Min;
  double Max;
};

TEST(ChartAxes, ValueScalesAreRoundAndStayAtOrAboveZero) {
  const ScaleCase cases[] = {
      {"uptime of zero days", 0.0, 0.0, 0.0, 0.5},
      {"one small value", 0.3, 0.3, 0.0, 0.8},
      {"free gigabytes", 41.2, 58.7, 40.0, 60.0},
      {"cpu near zero", 0.0, 3.0, 0.0, 3.0},
      {"large folder", 1200.0, 98'000.0, 0.0, 100'000.0},
      {"negative values stay", -5.0, 5.0, -6.0, 6.0},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Besides the expected bounds, the scale must enclose the data and span a whole number of
    // steps: free space of 41.2 to 58.7 becomes 40 to 60. Non-negative data keeps Min at zero or
    // above, while -5..5 widens to -6..6.
    const TValueScale scale = NiceValueScale(c.Lowest, c.Highest);
    EXPECT_DOUBLE_EQ(scale.Min, c.Min);
    EXPECT_DOUBLE_EQ(scale.Max, c.Max);
    EXPECT_LE(scale.Min, c.Lowest);
    EXPECT_GE(scale.Max, c.Highest);
    const double steps = (scale.Max - scale.Min) / scale.Step;
    EXPECT_NEAR(steps, std::round(steps), 1e-9);
  }
}

// A chart of many results, built as the window asks for it: thinned to its width, labels only
// where they can be read, failures kept.
TEST(ChartThinning, ChartsOfManyResultsStayReadable) {
  model::THLJob job = testing::MakeJob(5, "Disk C", 6);
  model::THLAlarmRule rule;
  rule.MinDiskSpace = 10;
  TResultSamples samples;
  samples.JobType = 6;
  for (int32_t i = 0; i < 100'000; ++i) {
    const int32_t freeMB = i == 61'234 ? 2'048 : 40'960 + (i % 100);  // one result below the limit
    // Samples are a thousandth of a day apart, so 100,000 of them cover 100 days; the third field
    // is 102,400 for every sample, and only result 61,234 drops to 2,048.
    samples.Samples.push_back({46000.0 + i / 1000.0, freeMB, 102'400});
  }
  TChartInputs inputs;
  inputs.JobId = 5;
  inputs.CachedJob = &job;
  inputs.Rule = &rule;
  inputs.SelectedJobName = job.Name;
  // Width 0 stands for a plot not yet laid out: the point bound is skipped there, but the failure
  // and the single label are still required.
  for (int width : {0, 300, 1200}) {
    SCOPED_TRACE(width);
    inputs.PlotWidth = width;
    const auto chart = BuildChartData(inputs, samples);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->ResultCount, 100'000u);
    if (width > 0) {
      // No more points than pixel columns once a width is known.
      EXPECT_LE(chart->Points.size(), static_cast<std::size_t>(width));
    }
    const auto failures = std::count_if(chart->Points.begin(), chart->Points.end(),
                                        [](const TChartPoint& p) { return p.Colour == kFailureColour; });
    EXPECT_EQ(failures, 1);
    const auto labelled = std::count_if(chart->Points.begin(), chart->Points.end(),
                                        [](const TChartPoint& p) { return !p.Label.empty(); });
    EXPECT_EQ(labelled, 1);
    EXPECT_FALSE(chart->Points.back().Label.empty());  // the newest keeps its label
    // Every free value is positive, so the axis never starts below zero.
    EXPECT_GE(chart->AxisMin, 0.0);
  }
}

}  // namespace
}  // namespace harlune::core
