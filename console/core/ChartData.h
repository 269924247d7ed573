#pragma once
// What the result charts show for one job: which page, the titles, the axis range and one point
// per result with its value, label and colour; the disk-space type adds a pie of used and free
// space. Dates stay the console's date-time values; the chart widgets convert them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/core/ChartAxes.h"
#include "console/core/ChartThinning.h"
#include "console/core/JobTypeKinds.h"
#include "console/core/ViewColours.h"
#include "console/model/DateTime.h"
#include "console/model/HLAlarmRuleList.h"
#include "console/model/HLJobList.h"
#include "console/model/HLResultList.h"

namespace harlune::core {


struct TChartPoint {
  model::TDateTime X = model::kZeroDateTime;
  double Y = 0.0;
  std::string Label;  // empty: no label drawn beside this point
  TRgb Colour;
};

// Past this many drawn points only the newest carries its label; more would smear into one another.
inline constexpr std::size_t kMaxLabelledPoints = 30;
// The plot is thinned in columns this many pixels wide, each keeping at most as many points, so a
// chart draws at most about as many points as it has pixels across.
inline constexpr int kPixelsPerThinningColumn = 4;

// A stretch of time over which a yes/no series gave one answer. Neighbouring runs of the two
// answers meet half-way between their outermost results.
struct TYesNoRun {
  model::TDateTime From = model::kZeroDateTime;
  model::TDateTime To = model::kZeroDateTime;
  bool Success = false;
  friend bool operator==(const TYesNoRun&, const TYesNoRun&) = default;
};

// The runs of each answer, ordered by their start. A run shorter than minDuration (a pixel of the
// plot) is widened to it within the span of the answers, so every answer stays in sight, and runs
// of one answer that come closer than that are joined: at most about one run of each answer per
// pixel. Runs of the two answers overlap only where they were widened.
// The answers are the plotted values, oldest first: 1 for a success, 0 for a failure.
std::vector<TYesNoRun> YesNoRuns(std::span<const TThinningPoint> answers, double minDuration);

struct TPieSlice {
  double X = 0.0;
  double Value = 0.0;
  std::string Label;
  TRgb Colour;
};

struct TPieData {
  std::string Title = "Disk Space";
  std::string AxisTitle = "Disk Free GB";
  std::vector<TPieSlice> Slices;
};

struct TChartData {
  int32_t Page = ChartPageNoResults;
  std::string AxisTitle;
  std::string SeriesTitle;
  bool FixedAxis = false;  // yes/no types 0 to 1, memory 0 to 100; the others automatic
  double AxisMin = 0.0;
  double AxisMax = 0.0;
  double AxisStep = 0.2;    // between two value ticks, from AxisMin on
  double LowestValue = 0.0;   // of the plotted points: what a value axis of another height must hold
  double HighestValue = 0.0;
  bool YesNo = false;         // every point at 1 (success) or 0 (failure)
  model::TDateTime TimeMin = model::kZeroDateTime;  // the time span of the points
  model::TDateTime TimeMax = model::kZeroDateTime;
  TRgb PointFill;          // by the job's last result
  TRgb LineColour = kSilverColour;
  bool PointLabels = false;  // each point's label is drawn beside it
  std::string LabelSuffix;   // what follows the number in every label
  std::vector<TChartPoint> Points;  // thinned to the plot's width when the inputs give it
  std::vector<TYesNoRun> Runs;      // of a yes/no series, from all its results
  std::size_t ResultCount = 0;      // the results behind the points
  std::optional<TPieData> Pie;
};

// One result as the charts keep it: its time, its value as the builder of the oldest result of
// the range reads it, and the disk size (for the pie of disk jobs).
struct TResultSample {
  model::TDateTime X = model::kZeroDateTime;
  int32_t Value = 0;
  int32_t DiskSize = 0;
};

// The results of one job over one range, oldest first, in the compact form the charts are drawn
// from again and again (16 bytes a result).
struct TResultSamples {
  int32_t JobType = 0;  // of the oldest result: its builder draws them all
  std::vector<TResultSample> Samples;

  // Appends a result; the first one decides the type.
  void Add(const model::THLResult& result);
  // Places a result among the others by its time, after those of the same time, so a result
  // stored after the clock went back is drawn too. A result held already (the same time, to the
  // millisecond, and value) is left out. False, with nothing placed, when it would become the
  // oldest with another type, which would change what is drawn: the range must be read again.
  bool Place(const model::THLResult& result);
};

// The members of a result that the chart of that type draws besides its time; none for a type
// without a chart.
std::vector<int32_t model::THLResult::*> ChartedMembers(int32_t jobType);

// What the charts show for the selected job, its inputs looked up in the caches.
struct TChartInputs {
  int32_t JobId = -1;
  const model::THLJob* CachedJob = nullptr;        // nullptr: not cached
  const model::THLAlarmRule* Rule = nullptr;       // the job's first cached rule; nullptr: none
  std::string SelectedJobName;
  int32_t GraphRange = 30;
  char DecimalSeparator = '.';
  int PlotWidth = 0;  // pixels across the plot; 0 draws every result
};

const model::THLJob* FindCachedJob(const model::THLJobList& jobs, int32_t jobId);
const model::THLAlarmRule* FindFirstRuleOfJob(const model::THLAlarmRuleList& rules, int32_t jobId);

// False for a job that is not cached or a heartbeat job: the chart area keeps what it shows,
// and no results are loaded.
bool JobHasCharts(const model::THLJob* cachedJob);

enum class TGraphAction { ShowNoResults, DrawChart, DrawNothing };

struct TGraphPlan {
  TGraphAction Action = TGraphAction::DrawNothing;
  std::string NoResultsText;
  std::optional<TChartData> Chart;
};

// The results (oldest first) decide: none shows the no-results page; otherwise the builder of
// the oldest result's type draws all of them, and a type without a builder draws nothing.
TGraphPlan PlanResultCharts(const TChartInputs& inputs, const TResultSamples& results);
TGraphPlan PlanResultCharts(const TChartInputs& inputs, const model::THLResultList& results);

// One type's chart; none for a type without a builder or a job that is not cached or a heartbeat
// job. The samples' values must have been read by that type's builder.
std::optional<TChartData> BuildChartData(const TChartInputs& inputs, const TResultSamples& results);
std::optional<TChartData> BuildChartData(int32_t builderType, const TChartInputs& inputs,
                                         const model::THLResultList& results);

std::string NoResultsText(const std::string& jobName);
inline constexpr const char* kNoResultsDesignText =
    "There are no results to display.  Please select a Job from above";

// The range buttons above the charts, in their order.
struct TGraphRangeButton {
  const char* Caption;
  int32_t Days;
  int32_t Image;
};
std::span<const TGraphRangeButton> GraphRangeButtons();
inline constexpr const char* kGraphRangeHint = "Click on buttons to display graph history";

// Megabytes as gigabytes to two decimals, a tie going to the even digit, in hundredths.
int64_t MegabytesToHundredthsGB(int64_t megabytes);
// The shortest decimal form of hundredths: 5000 gives "50", 1250 gives "12.5".
std::string HundredthsText(int64_t hundredths, char decimalSeparator);

}  // namespace harlune::core
