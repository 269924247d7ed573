/*
 * Prepares jobs whose results test how charts fit different window sizes, and saves pictures of
 * them. AddChartSizeJobs adds six jobs and, through TDBInterface, the few results of four of them.
 * AddChartSizeResults then bulk-fills the two ping jobs through RawClient. SaveChartSizePictures
 * selects jobs at set window sizes and ranges, waits for each drawing, and saves the window under
 * a chart-size- name.
 */
#include "bench/mainwindow_bench/ChartScreenshots.h"

#include <QTest>
#include <QToolButton>

#include <string>

#include "bench/mainwindow_bench/BenchWindow.h"
#include "bench/mainwindow_bench/ChartBench.h"
#include "bench/mainwindow_bench/ModalPictures.h"
#include "console/ui/MainWindow.h"
#include "console/ui/ResultCharts.h"

namespace harlune::bench {

namespace {

constexpr const char* kPing300 = "Ping, 300 results";
constexpr const char* kPing100000 = "Ping, 100000 results";
constexpr const char* kService300 = "Service, 300 results";
constexpr const char* kEdgePoints = "Disk from empty to 231.44GB";
constexpr const char* kUptime = "Uptime 0 to 3 days";
constexpr const char* kMemory = "Memory of the file server";

int32_t JobId(model::TDBInterface& db, const char* name) { return db.GetJobIdByName(name); }

model::THLResult ResultOf(int32_t jobId, int32_t type, model::TDateTime when) {
  model::THLResult result;
  result.JobId = jobId;
  result.JobType = type;
  result.LastRunTime = when;
  return result;
}

}  // namespace

void AddChartSizeJobs(model::TDBInterface& db) {
  // Each job comes from NewJob, so it is selected and names SERVER01. LoadJobs runs before the ids
  // are looked up by name.
  for (const auto& [name, type] : {std::pair{kPing300, 1}, {kPing100000, 1}, {kService300, 14}, {kEdgePoints, 6},
                                   {kUptime, 10}, {kMemory, 9}})
    db.AddJob(NewJob(name, type, true));
  db.LoadJobs();
  const model::TDateTime now = model::Now();
  // Runs of failures and single ones among the successes, over the last two days.
  const int32_t service = JobId(db, kService300);
  for (int i = 0; i < 300; ++i) {
    // Results are 1/150 day apart, about 9.6 minutes, so the first is two days old.
    // ServiceIsRunning is 1 in rows 80 to 99, 180 to 199 and 280 to 299, and wherever i is a
    // multiple of 37 (rows 0, 37, 74, and so on).
    model::THLResult result = ResultOf(service, 14, now - (300 - i) / 150.0);
    result.ServiceIsRunning = (i / 20) % 5 == 4 || i % 37 == 0 ? 1 : 0;
    db.AddResult(result);
  }
  // The oldest answer an empty disk, the newest the most free space.
  const int32_t edge = JobId(db, kEdgePoints);
  // Free space rises from 0 to 236995 of a 476940 disk size. The results are a quarter day apart,
  // from 30 hours ago to 6 hours ago.
  const int32_t freeMegabytes[] = {0, 40960, 81920, 150000, 236995};
  for (int i = 0; i < 5; ++i) {
    model::THLResult result = ResultOf(edge, 6, now - (5 - i) / 4.0);
    result.DiskSpaceLeft = freeMegabytes[i];
    result.DiskSize = 476940;
    db.AddResult(result);
  }
  const int32_t uptime = JobId(db, kUptime);
  for (int i = 0; i < 8; ++i) {
    model::THLResult result = ResultOf(uptime, 10, now - (8 - i) / 4.0);
    // DaysUptime goes 0, 0, 1, 1, 2, 2, 3, 3, with results a quarter day apart from two days ago
    // to 6 hours ago.
    result.DaysUptime = i / 2;
    db.AddResult(result);
  }
  const int32_t memory = JobId(db, kMemory);
  for (int i = 0; i < 8; ++i) {
    model::THLResult result = ResultOf(memory, 9, now - (8 - i) / 4.0);
    // MemoryUseage rises by 7 per result, from 30 to 79.
    result.MemoryUseage = 30 + 7 * i;
    db.AddResult(result);
  }
}

void AddChartSizeResults(RawClient& raw, model::TDBInterface& db) {
  BulkResults(raw, JobId(db, kPing300), 1, 300);
  BulkResults(raw, JobId(db, kPing100000), 1, 100'000);
}

void SaveChartSizePictures(ui::TfrmMain& window, const TPictureFolder& pictures) {
  model::TDBInterface& db = window.Core().Database();
  const auto resize = [&](int width, int height) {
    window.resize(width, height);
    QTest::qWait(50);
  };
  const auto range = [&](int32_t days) {
    // The range is changed by clicking the range bar's button, then the redraw is awaited.
    window.RangeBar()->Button(days)->click();
    WaitForCharts(window);
  };
  const auto shoot = [&](const char* job, const QString& name) {
    window.SelectJob(JobId(db, job));
    WaitForCharts(window);
    pictures.Save(window, QStringLiteral("chart-size-") + name);
  };
  range(30);
  // The window's default size from the settings, as at the first start.
  resize(600, 450);
  shoot(kEdgePoints, QStringLiteral("default-disk"));
  shoot(kMemory, QStringLiteral("default-memory"));
  shoot(kPing300, QStringLiteral("default-ping-300"));
  shoot(kPing100000, QStringLiteral("default-ping-100000"));
  shoot(kUptime, QStringLiteral("default-uptime"));
  shoot("Job of type 4", QStringLiteral("default-folder-size"));
  resize(700, 860);
  shoot(kEdgePoints, QStringLiteral("700-disk"));
  shoot(kService300, QStringLiteral("700-service-300"));
  // The 7-day range stays in force for the 663-wide shot that follows.
  range(7);
  shoot(kPing100000, QStringLiteral("700-ping-100000-1-week"));
  resize(663, 860);
  shoot(kEdgePoints, QStringLiteral("663-disk-1-week"));
  resize(1280, 860);
  range(30);
  shoot(kPing300, QStringLiteral("1280-ping-300"));
  shoot(kPing100000, QStringLiteral("1280-ping-100000"));
  shoot(kService300, QStringLiteral("1280-service-300"));
  shoot(kEdgePoints, QStringLiteral("1280-edge-points"));
  shoot(kUptime, QStringLiteral("1280-uptime"));
  // Drawn wide, then the window made narrow without a new drawing.
  range(1);
  shoot(kPing100000, QStringLiteral("1280-ping-100000-1-day"));
  // No shoot follows, so the picture shows the 1-day drawing at the narrower width, without a
  // reselection.
  resize(700, 860);
  pictures.Save(window, QStringLiteral("chart-size-1280-1-day-resized-to-700"));
  resize(1280, 860);
  // Leaves the window at 1280 by 860 with the 30-day range.
  range(30);
}

}  // namespace harlune::bench
