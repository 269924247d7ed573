/*
 * Turns a job's stored results into chart data: one sample per result, thinned to the plot's
 * columns, coloured against the limit of the job's first alarm rule, with scales, yes/no runs and,
 * for disk free jobs, a pie of used and free space. TResultSamples gathers samples in time order
 * through Add or Place. BuildChartData takes the type's chart builder from the descriptor table,
 * and PlanResultCharts chooses between drawing, showing the no-results text and drawing nothing.
 * Megabytes are shown as gigabytes in hundredths, rounded half to even.
 */
#include "console/core/ChartData.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "console/core/ChartThinning.h"
#include "console/core/JobTypeDescriptors.h"
#include "protocol/Protocol.h"
#include "console/core/ViewImages.h"

namespace harlune::core {

namespace {

// The type's row when it has a chart; nullptr otherwise.
const TJobTypeDescriptor* ChartedType(int32_t jobType) {
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(jobType);
  return row != nullptr && row->Chart ? row : nullptr;
}

TRgb Colour(bool success) { return success ? kSuccessColour : kFailureColour; }

void AddDiskPie(TChartData& chart, const TResultSample& newest, int32_t limit, char separator) {
  const int64_t free = MegabytesToHundredthsGB(newest.Value);
  const int64_t size = MegabytesToHundredthsGB(newest.DiskSize);
  // Used and free space together make up the disk; the size itself would count the free space twice.
  const int64_t used = std::max<int64_t>(size - free, 0);
  TPieData pie;
  pie.Slices.push_back({0.0, static_cast<double>(used) / 100.0, "Used " + HundredthsText(used, separator) + "GB",
                        free >= 100 * static_cast<int64_t>(limit) ? kDiskUsedColour : kFailureColour});
  pie.Slices.push_back({1.0, static_cast<double>(free) / 100.0, "Free " + HundredthsText(free, separator) + "GB",
                        kWhiteColour});
  chart.Pie = std::move(pie);
}

// Each button's second value is its range in days.
constexpr std::array<TGraphRangeButton, 9> kRangeButtons{{
    {"1 Day", 1, kImageRangeDays},
    {"2 Days", 2, kImageRangeDays},
    {"3 Days", 3, kImageRangeDays},
    {"1 Week", 7, kImageRangeWeeks},
    {"2 Weeks", 14, kImageRangeWeeks},
    {"1 Month", 30, kImageRangeMonths},
    {"2 Months", 60, kImageRangeMonths},
    {"3 Months", 90, kImageRangeMonths},
    {"6 Months", 180, kImageRangeMonths},
}};

}  // namespace

std::span<const TGraphRangeButton> GraphRangeButtons() { return kRangeButtons; }

int64_t MegabytesToHundredthsGB(int64_t megabytes) {
  const int64_t numerator = std::abs(megabytes) * 100;
  int64_t hundredths = numerator / 1024;
  const int64_t twiceRemainder = 2 * (numerator % 1024);
  // Half to even: 128 MB is 12.5 hundredths and stays 12 (0.12 GB); 384 MB is 37.5 and becomes 38
  // (0.38 GB).
  if (twiceRemainder > 1024 || (twiceRemainder == 1024 && hundredths % 2 != 0)) ++hundredths;
  return megabytes < 0 ? -hundredths : hundredths;
}

std::string HundredthsText(int64_t hundredths, char decimalSeparator) {
  // Integer division gives 0 for -1 to -99, which loses the sign, so the minus is written here: -5
  // gives "-0.05" and -150 gives "-1.5".
  std::string text = hundredths < 0 && hundredths > -100 && hundredths != 0 ? "-" : "";
  text += std::to_string(hundredths / 100);
  int64_t fraction = std::abs(hundredths % 100);
  if (fraction == 0) return text;
  text += decimalSeparator;
  // Trailing zeros are dropped: 150 gives "1.5", 105 gives "1.05" and 100 gives "1".
  if (fraction % 10 == 0) return text + std::to_string(fraction / 10);
  return text + (fraction < 10 ? "0" : "") + std::to_string(fraction);
}

const model::THLJob* FindCachedJob(const model::THLJobList& jobs, int32_t jobId) {
  return jobs.FindById(jobId);
}

const model::THLAlarmRule* FindFirstRuleOfJob(const model::THLAlarmRuleList& rules, int32_t jobId) {
  return rules.FindFirst([jobId](const model::THLAlarmRule& rule) { return rule.JobId == jobId; });
}

bool JobHasCharts(const model::THLJob* cachedJob) {
  // Type 0 and heartbeat jobs have no charts, and neither does a job missing from the cache.
  return cachedJob != nullptr && cachedJob->JobType != 0 && cachedJob->JobType != protocol::jobtype::AgentHeartBeat;
}

std::string NoResultsText(const std::string& jobName) {
  return "There are no results to display for Job \"" + jobName +
         "\"\r\rPlease try expanding the date range by clicking one of the buttons above. e.g. \"1 Week\"";
}

namespace {

}  // namespace

// Splits 0/1 points into runs of failure and success, each border at the midpoint between two
// neighbouring answers that differ. A run shorter than minDuration is widened around its centre,
// within the first and last times, and a run that starts within minDuration of the previous run of
// the same answer is merged into it. The result is sorted by start, with success first on a tie.
std::vector<TYesNoRun> YesNoRuns(std::span<const TThinningPoint> answers, double minDuration) {
  std::vector<TYesNoRun> runs;
  if (answers.empty()) return runs;
  const model::TDateTime first = answers.front().X;
  const model::TDateTime last = answers.back().X;
  // The last run of each answer, widened, until the next run of that answer is too far from it.
  std::optional<TYesNoRun> open[2];
  const auto add = [&](TYesNoRun run) {
    if (run.To - run.From < minDuration) {
      const model::TDateTime centre = (run.From + run.To) / 2;
      run.From = std::max(first, centre - minDuration / 2);
      run.To = std::min(last, centre + minDuration / 2);
    }
    std::optional<TYesNoRun>& before = open[run.Success ? 1 : 0];
    if (before && run.From - before->To < minDuration) {
      before->To = std::max(before->To, run.To);
      return;
    }
    if (before) runs.push_back(*before);
    before = run;
  };
  TYesNoRun current{first, first, answers.front().Y == 1.0};
  for (std::size_t i = 1; i < answers.size(); ++i) {
    const bool success = answers[i].Y == 1.0;
    if (success == current.Success) continue;
    // A failure at 1.0 followed by a success at 1.2 gives a border at 1.1.
    const model::TDateTime meet = (answers[i - 1].X + answers[i].X) / 2;
    current.To = meet;
    add(current);
    current = {meet, meet, success};
  }
  current.To = last;
  add(current);
  // Flushes the run each answer still holds open.
  for (const std::optional<TYesNoRun>& run : open)
    if (run) runs.push_back(*run);
  std::sort(runs.begin(), runs.end(), [](const TYesNoRun& a, const TYesNoRun& b) {
    return a.From < b.From || (a.From == b.From && a.Success && !b.Success);
  });
  return runs;
}

namespace {

// Result times are kept to the millisecond (a tenth of one in the database).
constexpr double kHalfMillisecond = 0.5 / 86'400'000.0;

TResultSample SampleOf(int32_t builderType, const model::THLResult& result) {
  const TJobTypeDescriptor* row = ChartedType(builderType);
  // A type without a chart samples the value 0.
  return {result.LastRunTime, row != nullptr ? result.*row->Answers[0].ResultField : 0, result.DiskSize};
}

// A single sample's chart still spans an hour.
constexpr double kHalfHour = 1.0 / 48.0;  // a single result still gets a span to be drawn over

double PlottedValue(const TJobTypeChart& builder, int32_t value) {
  switch (builder.Kind) {
    // A yes/no point is 1 only for the builder's success answer.
    case TChartKind::YesNo: return value == builder.SuccessAnswer ? 1.0 : 0.0;
    case TChartKind::Measured: return value;
    case TChartKind::DiskFree: return static_cast<double>(MegabytesToHundredthsGB(value)) / 100.0;
  }
  return 0.0;
}

TChartPoint MakePoint(const TJobTypeChart& builder, const TResultSample& sample, int32_t limit, bool labelled,
                      char separator) {
  TChartPoint point;
  point.X = sample.X;
  point.Y = PlottedValue(builder, sample.Value);
  switch (builder.Kind) {
    case TChartKind::YesNo: point.Colour = Colour(point.Y == 1.0); break;
    case TChartKind::Measured:
      // Success colour when the value does not exceed the limit.
      point.Colour = Colour(!(limit < sample.Value));
      if (labelled) point.Label = std::to_string(sample.Value) + std::string(builder.LabelSuffix);
      break;
    case TChartKind::DiskFree: {
      const int64_t free = MegabytesToHundredthsGB(sample.Value);
      point.Colour = Colour(free >= 100 * static_cast<int64_t>(limit));
      if (labelled) point.Label = HundredthsText(free, separator) + std::string(builder.LabelSuffix);
      break;
    }
  }
  return point;
}

void SetScales(TChartData& chart, const std::vector<TThinningPoint>& plotted) {
  chart.TimeMin = plotted.front().X;
  chart.TimeMax = plotted.back().X;
  // A span under an hour, as with a single sample, is widened by half an hour on each side.
  if (chart.TimeMax - chart.TimeMin < 2 * kHalfHour) {
    chart.TimeMin -= kHalfHour;
    chart.TimeMax += kHalfHour;
  }
  if (chart.FixedAxis) {
    // A fixed axis always gets five equal steps between its ends.
    chart.AxisStep = (chart.AxisMax - chart.AxisMin) / 5;
    return;
  }
  const auto [lowest, highest] = std::minmax_element(
      plotted.begin(), plotted.end(), [](const TThinningPoint& a, const TThinningPoint& b) { return a.Y < b.Y; });
  chart.LowestValue = lowest->Y;
  chart.HighestValue = highest->Y;
  const TValueScale scale = NiceValueScale(lowest->Y, highest->Y);
  chart.AxisMin = scale.Min;
  chart.AxisMax = scale.Max;
  chart.AxisStep = scale.Step;
}

}  // namespace

std::optional<TChartData> BuildChartData(const TChartInputs& inputs, const TResultSamples& results) {
  const TJobTypeDescriptor* row = ChartedType(results.JobType);
  if (row == nullptr || !JobHasCharts(inputs.CachedJob)) return std::nullopt;
  const TJobTypeChart& builder = *row->Chart;
  // -1 when there is no rule or the type has no limit.
  const int32_t limit = row->Limit && inputs.Rule != nullptr ? inputs.Rule->*row->Alarm->RuleField : -1;

  TChartData chart;
  chart.Page = builder.Page;
  chart.AxisTitle = builder.AxisTitle;
  if (builder.AxisTitleNamesJob) chart.AxisTitle += inputs.CachedJob->Name;
  chart.SeriesTitle = std::string(builder.TitleStart) + "\"" + inputs.SelectedJobName + "\" Over the last " +
                      std::to_string(inputs.GraphRange) + " day(s)";
  chart.PointFill = Colour(inputs.CachedJob->LastResultSuccess);
  chart.PointLabels = builder.Labelled;
  chart.LabelSuffix = builder.LabelSuffix;
  if (builder.Kind == TChartKind::YesNo) {
    chart.YesNo = true;
    chart.FixedAxis = true;
    chart.AxisMax = 1.0;
  } else if (builder.FixedAxisMax > 0.0) {
    chart.FixedAxis = true;
    chart.AxisMax = builder.FixedAxisMax;
  }
  chart.ResultCount = results.Samples.size();
  // Without samples the chart keeps its titles and a ResultCount of 0 but no points, and
  // SetScales, which needs at least one point, is not reached.
  if (results.Samples.empty()) return chart;

  std::vector<TThinningPoint> plotted;
  plotted.reserve(results.Samples.size());
  for (const TResultSample& sample : results.Samples) plotted.push_back({sample.X, PlottedValue(builder, sample.Value)});
  // Column count is the plot width over the pixels per thinning column; the returned indices pick
  // the samples to draw.
  const std::vector<std::size_t> kept = ThinToColumns(plotted, inputs.PlotWidth / kPixelsPerThinningColumn);
  const bool labelEvery = kept.size() <= kMaxLabelledPoints;
  chart.Points.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Every kept point is labelled when few enough are kept; otherwise only the last kept point
    // is.
    const bool labelled = builder.Labelled && (labelEvery || i + 1 == kept.size());
    chart.Points.push_back(
        MakePoint(builder, results.Samples[kept[i]], limit, labelled, inputs.DecimalSeparator));
  }
  // Scales come from every plotted value, not only the kept ones.
  SetScales(chart, plotted);
  if (chart.YesNo) {
    // One pixel expressed in days, so no run is drawn narrower than a pixel; with no plot width
    // nothing is widened.
    const double pixel = inputs.PlotWidth > 0 ? (plotted.back().X - plotted.front().X) / inputs.PlotWidth : 0.0;
    chart.Runs = YesNoRuns(plotted, pixel);
  }
  // The pie shows the newest sample only.
  if (builder.Kind == TChartKind::DiskFree) AddDiskPie(chart, results.Samples.back(), limit, inputs.DecimalSeparator);
  return chart;
}

namespace {

TResultSamples SamplesOf(int32_t builderType, const model::THLResultList& results) {
  TResultSamples samples;
  samples.JobType = builderType;
  samples.Samples.reserve(static_cast<std::size_t>(results.Count()));
  for (const model::THLResult& result : results) samples.Samples.push_back(SampleOf(builderType, result));
  return samples;
}

}  // namespace

std::vector<int32_t model::THLResult::*> ChartedMembers(int32_t jobType) {
  const TJobTypeDescriptor* row = ChartedType(jobType);
  if (row == nullptr) return {};
  // A disk free chart also needs the disk size for its pie.
  if (row->Chart->Kind == TChartKind::DiskFree) return {row->Answers[0].ResultField, &model::THLResult::DiskSize};
  return {row->Answers[0].ResultField};
}

void TResultSamples::Add(const model::THLResult& result) {
  // The first sample fixes JobType, and later results are read with that type's chart field.
  if (Samples.empty()) JobType = result.JobType;
  Samples.push_back(SampleOf(JobType, result));
}

bool TResultSamples::Place(const model::THLResult& result) {
  // A result at least half a millisecond after the newest sample is appended; anything else is
  // inserted in time order.
  if (Samples.empty() || result.LastRunTime >= Samples.back().X + kHalfMillisecond) {
    Add(result);
    return true;
  }
  const TResultSample sample = SampleOf(JobType, result);
  // The first held sample no more than half a millisecond before the new one.
  const auto sameTimeFrom = std::lower_bound(Samples.begin(), Samples.end(), sample.X - kHalfMillisecond,
                                             [](const TResultSample& held, double x) { return held.X < x; });
  auto after = sameTimeFrom;
  for (; after != Samples.end() && after->X < sample.X + kHalfMillisecond; ++after) {
    // A result with the same time and value as one already held is taken as a duplicate and
    // dropped.
    if (after->Value == sample.Value) return true;
  }
  // A result of another type that would become the first sample is refused, so JobType stays that
  // of the samples held.
  if (after == Samples.begin() && result.JobType != JobType) return false;
  Samples.insert(after, sample);
  return true;
}

std::optional<TChartData> BuildChartData(int32_t builderType, const TChartInputs& inputs,
                                         const model::THLResultList& results) {
  return BuildChartData(inputs, SamplesOf(builderType, results));
}

TGraphPlan PlanResultCharts(const TChartInputs& inputs, const TResultSamples& results) {
  TGraphPlan plan;
  if (results.Samples.empty()) {
    plan.Action = TGraphAction::ShowNoResults;
    // The name is empty when the job is not in the cache.
    plan.NoResultsText = NoResultsText(inputs.CachedJob != nullptr ? inputs.CachedJob->Name : std::string());
    return plan;
  }
  plan.Chart = BuildChartData(inputs, results);
  // DrawNothing covers a type without a chart and a job that has no charts.
  plan.Action = plan.Chart ? TGraphAction::DrawChart : TGraphAction::DrawNothing;
  return plan;
}

TGraphPlan PlanResultCharts(const TChartInputs& inputs, const model::THLResultList& results) {
  // The oldest result's type chooses the builder; an empty list gives 0 and leads to the
  // no-results text.
  const int32_t oldestType = results.Count() > 0 ? results.GetItem(0).JobType : 0;
  return PlanResultCharts(inputs, SamplesOf(oldestType, results));
}

}  // namespace harlune::core
