// The main window of the console over an embedded database filled through the database
// interface. Without arguments: 10,000 jobs and 2,000 alarms, and the time of the job list's fill,
// of one repaint and of one row update. With --charts: the chart figures of ChartBench.h. With
// --screenshots DIR: a smaller database with results of every chart type and one disk job of
// 100,000 results, and a PNG of every page and chart, and of every dialog and wizard page with
// sample values, in DIR.
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/db_bench/RawClient.h"
#include "bench/mainwindow_bench/BenchWindow.h"
#include "bench/mainwindow_bench/ChartBench.h"
#include "bench/mainwindow_bench/ChartScreenshots.h"
#include "bench/mainwindow_bench/DialogScreenshots.h"
#include "bench/mainwindow_bench/LayoutScreenshots.h"
#include "bench/mainwindow_bench/UpgradeScreenshots.h"
#include "console/core/JobFilter.h"
#include "console/core/ListTexts.h"
#include "console/model/DateTime.h"
#include "console/ui/MainWindow.h"
#include "tests/fixtures/AdminCoreDoubles.h"

using namespace harlune;
using bench::AddUserAndAgent;
using bench::NewJob;
using bench::StartWindow;

namespace {

// A result of the type for the i-th run: mostly good, every fourth one bad.
model::THLResult NewResult(int32_t jobId, int32_t type, int i, model::TDateTime when) {
  model::THLResult r;
  r.JobId = jobId;
  r.JobType = type;
  r.LastRunTime = when;
  // Runs 3, 7 and 11 of the twelve each job gets are bad.
  const bool bad = i % 4 == 3;
  r.PingResultType = bad ? 1 : 0;
  // Type 3 stores FileExists the other way round: a good run of type 3 stores 1, a good run of any
  // other type stores 0.
  r.FileExists = type == 3 ? (bad ? 0 : 1) : (bad ? 1 : 0);
  r.FolderSize = 200 + 40 * i;
  r.DiskSize = 102400;
  // With i at most 11, DiskSpaceLeft falls from 51200 to 28672 (51200 - 2048 * 11), so it stays
  // positive.
  r.DiskSpaceLeft = 51200 - 2048 * i;
  r.FileSize = 10 + 3 * i;
  // A good run's CPU grows by 5 per run (i = 2 gives 30), and a bad one is pinned at 97.
  r.CPUUseage = bad ? 97 : 20 + 5 * i;
  r.MemoryUseage = 40 + 4 * i;
  r.DaysUptime = i;
  r.FileAge = 2 * i;
  r.WebsiteResponded = bad ? 1 : 0;
  r.ServiceIsRunning = bad ? 1 : 0;
  r.HotfixIsInstalled = bad ? 1 : 0;
  r.ProcessIsRunning = bad ? 1 : 0;
  return r;
}

int RunBenchmark() {
  bench::ScratchFolder folder("harlune-mainwindow-bench");
  bench::PrepareEmbeddedConsole(folder);
  {
    model::TDBInterface db("HarluneAdmin");
    db.CreateOrUpgradeDatabase(true);
    db.Connect();
    AddUserAndAgent(db);
    const auto start = bench::Clock::now();
    // Types cycle through 1 to 12, every third job (i % 3 == 0) gets false as its last argument,
    // and the names run from "Job 100000" to "Job 109999", so all have the same width.
    for (int i = 0; i < 10000; ++i) db.AddJob(NewJob("Job " + std::to_string(100000 + i), 1 + i % 12, i % 3 != 0));
    db.LoadJobs();
    for (int i = 0; i < 2000; ++i) {
      model::THLAlarm alarm;
      // Needs the LoadJobs above for the Ids; i * 5 reaches at most 9995, so every fifth loaded
      // job gets one alarm.
      alarm.JobId = db.JobList.GetItem(i * 5).Id;
      alarm.Info = "Alarm " + std::to_string(i);
      db.AddAlarm(alarm);
    }
    std::printf("database filled: 10000 jobs, 2000 alarms in %.0f ms\n", bench::Ms(bench::Clock::now() - start));
  }
  testing::ScriptedPrompts prompts;
  auto window = StartWindow(prompts);
  core::TAdminCore& core = window->Core();
  window->ShowPageMode(core::PageJobs);

  // The fill is timed as the filter pass plus the job list's display of its output.
  auto start = bench::Clock::now();
  core::FilterJobs(core.Database().JobList, core.FilterText, core.FilteredJobs);
  window->DisplayJobsFromFilter();
  const double fill = bench::Ms(bench::Clock::now() - start);

  start = bench::Clock::now();
  // repaint() paints at once rather than queueing, so the time holds one full paint of the visible
  // rows.
  window->JobListView()->viewport()->repaint();
  const double repaint = bench::Ms(bench::Clock::now() - start);

  // A copy of one loaded job with its last result flipped, so the list has a changed row to
  // update.
  model::THLJob job = core.Database().JobList.GetItem(5000);
  job.LastResultSuccess = !job.LastResultSuccess;
  start = bench::Clock::now();
  window->AddJobsToListView(job);
  window->JobListView()->viewport()->repaint();
  const double update = bench::Ms(bench::Clock::now() - start);

  std::printf("job list rows: %d\n", window->JobListView()->model()->rowCount());
  std::printf("fill (filter + job list + live view): %.1f ms\n", fill);
  std::printf("one repaint of the job list:          %.1f ms\n", repaint);
  std::printf("one row update and repaint:           %.1f ms\n", update);
  return 0;
}

// Used both to add the job and to look its Id up after the reload.
constexpr const char* kManyResultsJob = "Disk space, 100000 results";

int RunScreenshots(const QString& target) {
  const bench::TPictureFolder pictures(target);
  bench::ScratchFolder folder("harlune-screenshots");
  const std::string path = bench::PrepareEmbeddedConsole(folder);
  // Fourteen types; 5 and 13 are left out, and 13 is added by itself as the agent check job below.
  const int32_t chartTypes[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16};
  int32_t manyResultsJobId = -1;
  {
    model::TDBInterface db("HarluneAdmin");
    db.CreateOrUpgradeDatabase(true);
    db.Connect();
    AddUserAndAgent(db);
    // Types 10 and 15 (type % 5 == 0) get false as the last argument.
    for (int32_t type : chartTypes) db.AddJob(NewJob("Job of type " + std::to_string(type), type, type % 5 != 0));
    db.AddJob(NewJob("Check Agent SERVER01", 13, true));
    db.LoadJobs();
    const model::TDateTime now = model::Now();
    for (int32_t i = 0; i < db.JobList.Count(); ++i) {
      const model::THLJob& job = db.JobList.GetItem(i);
      // Twelve results per job, dated from 1.5 down to 0.125 before now in steps of 0.125.
      for (int run = 0; run < 12; ++run) db.AddResult(NewResult(job.Id, job.JobType, run, now - (12 - run) / 8.0));
      // Every fourth job by list position gets one alarm; every job gets an alarm rule.
      if (i % 4 == 0) {
        model::THLAlarm alarm;
        alarm.JobId = job.Id;
        alarm.Info = "The last result of " + job.Name + " failed";
        db.AddAlarm(alarm);
      }
      model::THLAlarmRule rule;
      rule.JobId = job.Id;
      rule.MinDiskSpace = 10;
      rule.MaxCPUUseage = 90;
      rule.MaxFolderSize = 500;
      db.AddAlarmRule(rule);
    }
    model::THLFilter filter;
    filter.FilterStr = "type 1";
    db.AddFilter(filter);
    // Added after the loop, so it gets none of the twelve sample results; its results come in bulk
    // below, and the reload gives its Id.
    db.AddJob(NewJob(kManyResultsJob, 6, true));
    db.LoadJobs();
    manyResultsJobId = db.GetJobIdByName(kManyResultsJob);
    model::THLAlarmRule rule;
    rule.JobId = manyResultsJobId;
    rule.MinDiskSpace = 10;
    db.AddAlarmRule(rule);
    bench::AddChartSizeJobs(db);
  }
  {
    // The raw client writes the 100,000 results of type 6 in bulk; the fresh interface reloads the
    // jobs so AddChartSizeResults can find the chart size jobs.
    bench::RawClient raw(path);
    bench::BulkResults(raw, manyResultsJobId, 6, 100'000);
    model::TDBInterface db("HarluneAdmin");
    db.Connect();
    db.LoadJobs();
    bench::AddChartSizeResults(raw, db);
  }
  testing::ScriptedPrompts prompts;
  auto window = StartWindow(prompts);
  const auto save = [&](const QString& name) { pictures.Save(*window, name); };
  for (const core::TMainPageInfo& page : core::MainPages()) {
    window->ShowPageMode(page.Page);
    // One picture per main page, named by the page's number.
    save(QStringLiteral("page-%1").arg(page.Page));
  }
  window->ShowPageMode(core::PageJobs);
  model::TDBInterface& db = window->Core().Database();
  for (int32_t type : chartTypes) {
    const int32_t id = db.GetJobIdByName("Job of type " + std::to_string(type));
    // Each chart picture waits for the charts of the selected job to be drawn before saving.
    window->SelectJob(id);
    bench::WaitForCharts(*window);
    save(QStringLiteral("chart-type-%1").arg(type));
  }
  // One picture with the 1 range button, then button 30 is clicked before the 100,000-result job
  // is selected, so that picture is not drawn with the one-day range.
  window->RangeBar()->Button(1)->click();
  bench::WaitForCharts(*window);
  save(QStringLiteral("chart-range-1-day"));
  window->RangeBar()->Button(30)->click();
  window->SelectJob(manyResultsJobId);
  bench::WaitForCharts(*window);
  save(QStringLiteral("chart-100000-results"));
  bench::SaveChartSizePictures(*window, pictures);
  bench::SaveDialogScreenshots(*window, pictures);
  // The window is destroyed before the layout and upgrade pictures, which open windows of their
  // own.
  window.reset();
  bench::SaveLayoutScreenshots(pictures);
  bench::SaveUpgradeScreenshots(pictures);
  std::printf("screenshots written to %s\n", target.toLocal8Bit().constData());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  try {
    const QStringList args = QCoreApplication::arguments();
    // The modes that must be the first argument are tried in turn, and a mode given with the wrong
    // number of arguments falls through to the next test.
    if (args.value(1) == QStringLiteral("--charts")) return bench::RunChartBench(argv[0]);
    if (args.value(1) == QStringLiteral("--read-floor") && args.size() == 5)
      return bench::RunReadFloor(argv[2], args[3].toInt(), args[4].toInt());
    if (args.value(1) == QStringLiteral("--idle-floor") && args.size() == 3) return bench::RunIdleFloor(args[2].toInt());
    if (args.value(1) == QStringLiteral("--upgrade-screenshots") && args.size() == 3) {
      bench::SaveUpgradeScreenshots(bench::TPictureFolder(args[2]));
      return 0;
    }
    // --screenshots may stand anywhere; without it, or without any mode above, the timing
    // benchmark runs.
    const qsizetype at = args.indexOf(QStringLiteral("--screenshots"));
    if (at >= 0) {
      // A trailing --screenshots with no folder raises, and the catch below turns that into exit
      // code 1.
      if (at + 1 >= args.size()) throw std::runtime_error("--screenshots needs a folder");
      return RunScreenshots(args[at + 1]);
    }
    return RunBenchmark();
  } catch (const std::exception& error) {
    // Every std::exception from any mode is printed with the program's name and ends the run with
    // 1.
    std::cerr << "mainwindow_bench: " << error.what() << "\n";
    return 1;
  }
}
