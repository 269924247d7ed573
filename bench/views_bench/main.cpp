// Figures of the main window's views: the job list model over 10,000 jobs with 2,000 alarms
// (fill, one row update, data() per cell, one repaint of the visible rows) and a disk chart of
// 100,000 and 1,000,000 results (thinning, series build, render to an image) beside the floor of
// a bare polyline of as many points, drawn by a separate process, in alternating rounds.
// Usage: views_bench [chart.png]   (the chart of 100,000 results is written there when given)
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/FloorProcess.h"
#include "console/core/ChartData.h"
#include "console/core/JobFilter.h"
#include "console/core/JobListModel.h"
#include "console/ui/ImageList.h"
#include "console/ui/ImageListProxyModel.h"
#include "console/ui/ResultCharts.h"

namespace {

using namespace harlune;
using Clock = std::chrono::steady_clock;

double MillisecondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int32_t kJobs = 10'000;
constexpr int32_t kAlarms = 2'000;

void BenchJobList() {
  model::THLJobList cache;
  model::THLAlarmList alarms;
  std::mt19937 random(42);
  const model::TDateTime now = model::Now();
  for (int32_t i = 0; i < kJobs; ++i) {
    auto job = std::make_unique<model::THLJob>();
    job->Id = i + 1;
    job->Name = "Job " + std::to_string(100000 + i);
    job->JobType = 1 + static_cast<int32_t>(random() % 16);
    if (job->JobType == 5) job->JobType = 6;
    job->IPAddress = "10.0.0." + std::to_string(i % 250);
    job->Agent = "PC" + std::to_string(i % 300);
    job->LastRunTime = now - (random() % 1000) / 1440.0;
    job->NextRunTime = now + (random() % 100) / 1440.0;
    job->LastResultSuccess = random() % 5 != 0;
    job->Selected = random() % 10 != 0;
    cache.Add(std::move(job));
  }
  for (int32_t i = 0; i < kAlarms; ++i) {
    auto alarm = std::make_unique<model::THLAlarm>();
    alarm->Id = i + 1;
    alarm->JobId = 1 + static_cast<int32_t>(random() % kJobs);
    alarms.Add(std::move(alarm));
  }
  model::THLJobList filtered;
  const double filterMs = MillisecondsOf([&] { core::FilterJobs(cache, "", filtered); });

  core::TJobListModel jobModel(core::TJobListKind::JobList, cache, alarms);
  jobModel.SetCheckBoxesShown(true);
  const double fillMs = MillisecondsOf([&] { jobModel.Fill(filtered); });

  constexpr int kUpdates = 1000;
  const double updateMs = MillisecondsOf([&] {
    for (int i = 0; i < kUpdates; ++i) jobModel.UpdateJob(cache.GetItem((i * 7919) % kJobs));
  });

  const int roles[] = {Qt::DisplayRole, Qt::CheckStateRole, core::ImageIndexRole, core::ForegroundRgbRole,
                       core::BackgroundRgbRole};
  int64_t cells = 0;
  int64_t sink = 0;
  const double dataMs = MillisecondsOf([&] {
    for (int row = 0; row < jobModel.rowCount(); ++row)
      for (int column = 0; column < jobModel.columnCount(); ++column)
        for (int role : roles) {
          sink += jobModel.data(jobModel.index(row, column), role).isValid() ? 1 : 0;
          ++cells;
        }
  });

  ui::TImageList images;
  ui::TImageListProxyModel proxy(images);
  proxy.setSourceModel(&jobModel);
  QTreeView view;
  view.setModel(&proxy);
  view.setUniformRowHeights(true);
  view.resize(900, 600);
  view.show();
  QApplication::processEvents();
  QImage image(view.size(), QImage::Format_ARGB32);
  view.render(&image);  // the first paint lays the view out
  const double repaintMs = MillisecondsOf([&] { view.render(&image); });
  const double refillShownMs = MillisecondsOf([&] {
    jobModel.Fill(filtered);
    view.render(&image);
  });

  std::printf("Job list model: %d jobs, %d alarms\n", kJobs, kAlarms);
  std::printf("  FilterJobs (copies)          %10.2f ms\n", filterMs);
  std::printf("  fill                         %10.2f ms\n", fillMs);
  std::printf("  one row update               %10.2f us (mean of %d)\n", updateMs * 1000.0 / kUpdates, kUpdates);
  std::printf("  data() per cell and role     %10.3f us (%lld calls, %lld valid)\n", dataMs * 1000.0 / cells,
              static_cast<long long>(cells), static_cast<long long>(sink));
  std::printf("  one repaint (900x600 view)   %10.2f ms\n", repaintMs);
  std::printf("  fill + repaint when shown    %10.2f ms\n", refillShownMs);
}

// Disk results of one job, evenly spread over the last `days` days, as the chart loader keeps them.
core::TResultSamples DiskResults(int32_t count, double days) {
  core::TResultSamples results;
  results.JobType = 6;
  results.Samples.reserve(static_cast<std::size_t>(count));
  const model::TDateTime start = model::Now() - days;
  for (int32_t i = 0; i < count; ++i)
    results.Samples.push_back({start + i * (days / count), 40'000 + (i * 37) % 20'000 - (i % 997 == 0 ? 39'000 : 0), 102'400});
  return results;
}

// The disk job of the chart figures, with a rule of 10 GB; the job and rule live as long as the program.
core::TChartInputs ChartInputs(int plotWidth) {
  static model::THLJob job = [] {
    model::THLJob disk;
    disk.Id = 1;
    disk.Name = "Check Space on My C Drive";
    disk.JobType = 6;
    disk.LastResultSuccess = true;
    return disk;
  }();
  static model::THLAlarmRule rule = [] {
    model::THLAlarmRule limit;
    limit.JobId = 1;
    limit.MinDiskSpace = 10;
    return limit;
  }();
  core::TChartInputs inputs;
  inputs.JobId = 1;
  inputs.CachedJob = &job;
  inputs.Rule = &rule;
  inputs.SelectedJobName = job.Name;
  inputs.GraphRange = 180;
  inputs.PlotWidth = plotWidth;
  return inputs;
}

struct TSpread {
  double Median;
  double Min;
  double Max;
};

TSpread SpreadOf(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples.front(), samples.back()};
}

std::string Figure(const std::vector<double>& samples) {
  const TSpread spread = SpreadOf(samples);
  char text[64];
  std::snprintf(text, sizeof text, "%8.2f ms (%.2f-%.2f)", spread.Median, spread.Min, spread.Max);
  return text;
}

constexpr int kChartWidth = 1000;
constexpr int kChartHeight = 400;
constexpr int kRounds = 7;

// The floor of a chart drawing: the same points (thinned the same way) as a bare one-pixel
// polyline, painted into an image of the chart's size by a process of its own. Prints the
// milliseconds of the painting.
int RunFloor(int32_t results, int plotWidth) {
  core::TChartInputs inputs = ChartInputs(plotWidth);
  const core::TGraphPlan plan = core::PlanResultCharts(inputs, DiskResults(results, 180.0));
  const core::TChartData& chart = *plan.Chart;
  QPolygonF line;
  const double span = chart.TimeMax - chart.TimeMin;
  for (const core::TChartPoint& point : chart.Points)
    line << QPointF(60.0 + (point.X - chart.TimeMin) / span * plotWidth,
                    360.0 - (point.Y - chart.AxisMin) / (chart.AxisMax - chart.AxisMin) * 320.0);
  QImage image(kChartWidth, kChartHeight, QImage::Format_ARGB32);
  const double ms = MillisecondsOf([&] {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::lightGray, 0));  // one pixel wide, unsmoothed: the cheapest line there is
    painter.drawPolyline(line);
  });
  std::printf("%.3f\n", ms);
  return 0;
}

void BenchChart(const char* program, const char* pngPath) {
  ui::TResultCharts charts;
  charts.resize(kChartWidth, kChartHeight);
  charts.show();
  QApplication::processEvents();
  const core::TChartInputs inputs = ChartInputs(charts.PlotWidth());
  QImage image(charts.size(), QImage::Format_ARGB32);

  std::printf("Disk chart in a %dx%d pane, %d rounds, floor and chart alternating\n", kChartWidth, kChartHeight, kRounds);
  for (int32_t count : {100'000, 1'000'000}) {
    const core::TResultSamples results = DiskResults(count, 180.0);
    std::vector<double> prepare, build, render, total, floor;
    std::size_t drawn = 0;
    for (int round = 0; round < kRounds; ++round) {
      core::TGraphPlan plan;
      prepare.push_back(MillisecondsOf([&] { plan = core::PlanResultCharts(inputs, results); }));
      drawn = plan.Chart->Points.size();
      floor.push_back(bench::RunFloorProcess(QString::fromLocal8Bit(program),
                                             {QStringLiteral("--floor"), QString::number(count),
                                              QString::number(inputs.PlotWidth)}));
      build.push_back(MillisecondsOf([&] { charts.ShowChart(*plan.Chart); }));
      render.push_back(MillisecondsOf([&] {
        QApplication::processEvents();  // the chart lays out its new axis and drops the old one
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        image.fill(Qt::white);
        charts.render(&image);
      }));
      total.push_back(prepare.back() + build.back() + render.back());
    }
    std::printf("  %d results, %zu points drawn (plot %d px across)\n", count, drawn, inputs.PlotWidth);
    std::printf("    preparation (thinning)       %s   (loader thread)\n", Figure(prepare).c_str());
    std::printf("    series build                 %s\n", Figure(build).c_str());
    std::printf("    render to an image           %s\n", Figure(render).c_str());
    std::printf("    all three                    %s\n", Figure(total).c_str());
    std::printf("    floor: 1-pixel line of them  %s   ratio of the medians %.1fx\n", Figure(floor).c_str(),
                SpreadOf(total).Median / SpreadOf(floor).Median);
    if (pngPath != nullptr && count == 100'000) image.save(QString::fromLocal8Bit(pngPath));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--floor") return RunFloor(std::atoi(argv[2]), std::atoi(argv[3]));
  BenchJobList();
  BenchChart(argv[0], argc > 1 ? argv[1] : nullptr);
  return 0;
}
