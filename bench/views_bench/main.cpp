// Figures of the main window's views: the job list model over 10,000 jobs with 2,000 alarms
// (fill, one row update, data() per cell, one repaint of the visible rows) and a chart of
// 100,000 results (preparation, series build, render to an image).
// Usage: views_bench [chart.png]   (the rendered chart is written there when given, and one of
// 48 results beside it as chart-48.png)
#include <QApplication>
#include <QImage>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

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
constexpr int32_t kResults = 100'000;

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

// Disk results of one job, evenly spread over the last `days` days.
model::THLResultList DiskResults(int32_t count, double days) {
  model::THLResultList results;
  const model::TDateTime start = model::Now() - days;
  for (int32_t i = 0; i < count; ++i) {
    auto result = std::make_unique<model::THLResult>();
    result->JobId = 1;
    result->JobType = 6;
    result->LastRunTime = start + i * (days / count);
    result->DiskSpaceLeft = 40'000 + (i * 37) % 20'000;
    result->DiskSize = 102'400;
    results.Add(std::move(result));
  }
  return results;
}

void BenchChart(const char* pngPath) {
  model::THLJob job;
  job.Id = 1;
  job.Name = "Check Space on My C Drive";
  job.JobType = 6;
  job.LastResultSuccess = true;
  model::THLAlarmRule rule;
  rule.JobId = 1;
  rule.MinDiskSpace = 40;
  const model::THLResultList results = DiskResults(kResults, 180.0);
  core::TChartInputs inputs;
  inputs.JobId = 1;
  inputs.CachedJob = &job;
  inputs.Rule = &rule;
  inputs.SelectedJobName = job.Name;
  inputs.GraphRange = 180;
  core::TGraphPlan plan;
  const double prepareMs = MillisecondsOf([&] { plan = core::PlanResultCharts(inputs, results); });

  ui::TResultCharts charts;
  charts.resize(1000, 400);
  charts.show();
  QApplication::processEvents();
  const double seriesMs = MillisecondsOf([&] { charts.ShowChart(*plan.Chart); });
  QImage image(charts.size(), QImage::Format_ARGB32);
  const double renderMs = MillisecondsOf([&] {
    QApplication::processEvents();  // the chart lays out its new axis and drops the old one
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    image.fill(Qt::white);
    charts.render(&image);
  });
  if (pngPath != nullptr) {
    // A readable one beside it: two days of hourly results.
    const QString path = QString::fromLocal8Bit(pngPath);
    image.save(path);
    inputs.GraphRange = 2;
    charts.ShowChart(*core::PlanResultCharts(inputs, DiskResults(48, 2.0)).Chart);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    image.fill(Qt::white);
    charts.render(&image);
    image.save(path.left(path.lastIndexOf('.')) + "-48.png");
  }

  std::printf("Disk chart: %d results\n", kResults);
  std::printf("  preparation                  %10.2f ms\n", prepareMs);
  std::printf("  series build                 %10.2f ms\n", seriesMs);
  std::printf("  render to a 1000x400 image   %10.2f ms\n", renderMs);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  BenchJobList();
  BenchChart(argc > 1 ? argv[1] : nullptr);
  return 0;
}
