// The rules that keep chart texts whole in the room a chart has: titles broken between words,
// time ticks no closer than their labels are wide, value steps no closer than their labels are
// high, and the runs of one answer that a yes/no chart draws as bands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/core/ChartAxes.h"
#include "console/core/ChartData.h"
#include "console/core/ChartText.h"

namespace harlune::core {
namespace {

// Ten pixels a character: widths a test can count.
double CharacterWidths(std::string_view text) { return 10.0 * static_cast<double>(text.size()); }

struct WrapCase {
  const char* Name;
  const char* Text;
  double MaxWidth;
  std::vector<std::string> Lines;
};

TEST(ChartText, TitlesBreakBetweenWordsOnly) {
  const WrapCase cases[] = {
      {"fits on one line", "Disk Free GB", 120, {"Disk Free GB"}},
      {"the unit goes to the next line", "Disk Free GB", 100, {"Disk Free", "GB"}},
      {"one word a line", "Disk Free GB", 40, {"Disk", "Free", "GB"}},
      {"a word wider than the room stays whole", "Day(s) Uptime results", 50, {"Day(s)", "Uptime", "results"}},
      {"a number is never cut", "Memory Useage result %sSERVER01", 140,
       {"Memory Useage", "result", "%sSERVER01"}},
      {"runs of spaces are one break", "  File   Age  ", 100, {"File Age"}},
      {"empty", "", 100, {}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WrapAtWords(c.Text, c.MaxWidth, CharacterWidths), c.Lines);
  }
}

struct LabelCase {
  const char* Name;
  std::vector<TLabelBox> Boxes;  // oldest point first
  std::vector<bool> Shown;
};

TEST(ChartText, PointLabelsNeverCoverOneAnother) {
  const LabelCase cases[] = {
      {"none", {}, {}},
      {"one", {{0, 0, 50, 12}}, {true}},
      {"apart", {{0, 0, 50, 12}, {60, 0, 50, 12}, {120, 0, 50, 12}}, {true, true, true}},
      {"edges that only touch", {{0, 0, 50, 12}, {50, 0, 50, 12}, {50, 12, 50, 12}}, {true, true, true}},
      // Close points in a row: the newest keeps its label, every second older one fits beside it.
      {"a close row", {{0, 0, 50, 12}, {30, 2, 50, 12}, {60, 4, 50, 12}, {90, 6, 50, 12}, {120, 8, 50, 12}},
       {true, false, true, false, true}},
      {"stacked, overlapping sideways only", {{0, 0, 50, 12}, {20, 12, 50, 12}, {40, 24, 50, 12}}, {true, true, true}},
      {"one box over all the older ones", {{0, 0, 20, 12}, {30, 0, 20, 12}, {0, 5, 60, 12}}, {false, false, true}},
      {"an older label clear of the newest but not of a kept one", {{100, 0, 50, 12}, {60, 0, 50, 12}, {0, 0, 50, 12}},
       {false, true, true}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LabelsClearOfEachOther(c.Boxes), c.Shown);
  }
}

struct FitCase {
  const char* Name;
  double From;
  double To;
  double PlotWidth;
  double LabelWidth;
  double Overhang;
  double StepDays;  // 0: no tick fits
};

constexpr double kHour = 1.0 / 24.0;

TEST(ChartAxes, TimeTicksLeaveRoomForWholeLabels) {
  const FitCase cases[] = {
      // One day drawn wide, then the same day in a window made narrow: fewer, wider steps.
      {"one day at 1280 pixels", 46000.0, 46001.0, 1150, 45, 4, 2 * kHour},
      {"one day at 700 pixels", 46000.0, 46001.0, 570, 45, 4, 3 * kHour},
      {"one day at the default size", 46000.0, 46001.0, 420, 45, 4, 6 * kHour},
      {"one week at 700 pixels", 46000.0, 46007.0, 570, 45, 4, 1.0},
      {"one week at the default size", 46000.0, 46007.0, 420, 45, 4, 1.0},
      {"half a year at the default size", 46000.0, 46180.0, 420, 45, 4, 28.0},
      {"labels wider than the plot", 46000.0, 46001.0, 30, 45, 4, 0.0},
      {"a plot not laid out", 46000.0, 46001.0, 0, 45, 4, 0.0},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTimeTicks ticks = FittingTimeTicks(c.From, c.To, c.PlotWidth, c.LabelWidth, 8, c.Overhang);
    if (c.StepDays == 0.0) {
      EXPECT_EQ(ticks.Count, 0);
      continue;
    }
    EXPECT_NEAR(ticks.StepDays, c.StepDays, 1e-12);
    ASSERT_GE(ticks.Count, 2);
    const double pixelsPerDay = c.PlotWidth / (c.To - c.From);
    // Neighbouring labels keep their gap, and the outermost ones stay within the overhang.
    EXPECT_GE(ticks.StepDays * pixelsPerDay, c.LabelWidth + 8 - 1e-6);
    EXPECT_GE((ticks.First - c.From) * pixelsPerDay - c.LabelWidth / 2, -c.Overhang - 1e-6);
    const double last = ticks.First + (ticks.Count - 1) * ticks.StepDays;
    EXPECT_LE((last - c.From) * pixelsPerDay + c.LabelWidth / 2, c.PlotWidth + c.Overhang + 1e-6);
  }
}

TEST(ChartAxes, OutermostTicksWhoseLabelsWouldStickOutAreLeftOut) {
  // Ticks at every full hour; the labels of 0:00 and 4:00 would reach 30 pixels past the ends.
  const TTimeTicks tight = FittingTimeTicks(46000.0, 46000.0 + 4 * kHour, 400, 60, 8, 0);
  EXPECT_NEAR(tight.StepDays, kHour, 1e-12);
  EXPECT_NEAR(tight.First, 46000.0 + kHour, 1e-9);
  EXPECT_EQ(tight.Count, 3);
  const TTimeTicks loose = FittingTimeTicks(46000.0, 46000.0 + 4 * kHour, 400, 60, 8, 30);
  EXPECT_NEAR(loose.First, 46000.0, 1e-9);
  EXPECT_EQ(loose.Count, 5);
}

struct StepsCase {
  double Length;
  double LabelHeight;
  int Steps;
};

TEST(ChartAxes, ValueStepsLeaveRoomForWholeLabels) {
  const StepsCase cases[] = {{300, 14, 15}, {90, 14, 4}, {20, 14, 1}, {0, 14, 1}, {100, 0, 16}};
  for (const StepsCase& c : cases) {
    SCOPED_TRACE(c.Length);
    EXPECT_EQ(FittingValueSteps(c.Length, c.LabelHeight, 6), c.Steps);
  }
}

struct RunsCase {
  const char* Name;
  std::vector<TThinningPoint> Answers;  // 1 a success, 0 a failure
  double MinDuration;
  std::vector<TYesNoRun> Runs;
};

TEST(ChartData, YesNoRunsMeetHalfWayAndStayInSightAtEveryDensity) {
  const RunsCase cases[] = {
      {"none", {}, 0, {}},
      {"one answer", {{10, 1}}, 0, {{10, 10, true}}},
      {"all successes", {{10, 1}, {11, 1}, {12, 1}}, 0, {{10, 12, true}}},
      {"one failure between successes", {{10, 1}, {11, 1}, {12, 0}, {13, 1}}, 0,
       {{10, 11.5, true}, {11.5, 12.5, false}, {12.5, 13, true}}},
      {"runs shorter than a pixel are widened to one, the successes joined", {{10, 1}, {11, 0}, {12, 1}},
       1.5, {{10, 12, true}, {10.25, 11.75, false}}},
      {"runs a pixel apart stay apart", {{10, 1}, {11, 0}, {14, 0}, {15, 1}, {17, 1}}, 1.5,
       {{10, 11, true}, {10.5, 14.5, false}, {14.5, 17, true}}},
      {"a pixel of many alternating answers holds both",
       {{10, 1}, {10.1, 0}, {10.2, 1}, {10.3, 0}, {10.4, 1}}, 1,
       {{10, 10.4, true}, {10, 10.4, false}}},
      {"failing from the start", {{10, 0}, {12, 1}}, 0, {{10, 11, false}, {11, 12, true}}},
  };
  for (const RunsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(YesNoRuns(c.Answers, c.MinDuration), c.Runs);
  }
}

}  // namespace
}  // namespace harlune::core
