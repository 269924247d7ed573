/*
 * Measures the main window's charts against floors taken by a separate process of the same
 * program. RunChartBench fills a scratch database through TDBInterface (the user, the agent, one
 * job per kChartJobs entry and an empty job) and then through RawClient with bulk results. It
 * copies the file for the floor process and starts the window. Each round runs the floor first,
 * then times clicks from the empty job to the measured one. The stall part meters event-loop gaps
 * while answers and refreshes keep redrawing one large job, and the --read-floor and --idle-floor
 * modes enter through RunReadFloor and RunIdleFloor.
 */
#include "bench/mainwindow_bench/ChartBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FloorProcess.h"
#include "bench/db_bench/RawClient.h"
#include "bench/mainwindow_bench/BenchWindow.h"
#include "console/core/ChartData.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "platform/database/Transaction.h"

namespace harlune::bench {

namespace {

constexpr int kRounds = 5;
constexpr int kStallMilliseconds = 3000;
// Range of the later clicks and of the read floor. First clicks use 31 to 35 days instead, so each
// asks for a range not asked for before.
constexpr int kRangeDays = 30;

struct TChartJob {
  const char* Name;
  int32_t Type;
  int Results;
  int Page;
};

// Entries line up by index with jobIds in RunChartBench; StallWhileRedrawing uses entries 3 and 1.
const TChartJob kChartJobs[] = {
    {"Ping, 100000 results", 1, 100'000, core::ChartPagePing},
    {"Disk, 100000 results", 6, 100'000, core::ChartPageDiskFree},
    {"Ping, 1000000 results", 1, 1'000'000, core::ChartPagePing},
    {"Disk, 1000000 results", 6, 1'000'000, core::ChartPageDiskFree},
    // Ranges of 30 to 35 days hold all results: they are spread over the last 29 days.
};

constexpr const char* kEmptyJob = "No results";

}  // namespace

void BulkResults(RawClient& raw, int32_t jobId, int32_t type, int count) {
  // Spacing in ms so that count rows cover 29 days. For 100000 rows: 29 * 86400000 / 100000 =
  // 25056 ms. Row i lies (count - i) steps before now, so row 0 is 29 days old and the last row is
  // one step old.
  const long long stepMs = 29LL * 86'400'000 / count;
  raw.Start();
  // One server-side loop inserts every row in a single statement. PingResultType is 1 on every
  // 97th row. DiskSpaceLeft is 900 on every 997th row and 40000 plus i mod 5000 on the others.
  raw.Exec("EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE t TIMESTAMP; BEGIN t = CURRENT_TIMESTAMP; "
           "WHILE (i < " + std::to_string(count) + ") DO BEGIN "
           "INSERT INTO HLResults (JobId,Deleted,LastRunTime,AgentOK,JobType,PingResultType,DiskSpaceLeft,DiskSize) "
           "VALUES (" + std::to_string(jobId) + ",'F',DATEADD(-(" + std::to_string(count) + " - :i) * " +
           std::to_string(stepMs) + " MILLISECOND TO :t),'T'," + std::to_string(type) +
           ",IIF(MOD(:i, 97) = 0, 1, 0),IIF(MOD(:i, 997) = 0, 900, 40000 + MOD(:i, 5000)),102400); "
           "i = i + 1; END END");
  raw.Commit();
}

namespace {

struct TSpread {
  double Median = 0;
  double Min = 0;
  double Max = 0;
};

// Takes the samples by value so sorting leaves the caller's order alone. It needs at least one
// sample, since front and back read the sorted ends.
TSpread SpreadOf(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {Percentile(samples, 0.5), samples.front(), samples.back()};
}

void PrintRow(const char* name, const std::vector<double>& project, const std::vector<double>& floor) {
  const TSpread p = SpreadOf(project);
  const TSpread f = SpreadOf(floor);
  // The last column is the window median over the floor median, and 0 when the floor median is not
  // above zero.
  std::printf("  %-31s %9.1f ms (%7.1f-%7.1f)   %9.1f ms (%7.1f-%7.1f)   %6.2fx\n", name, p.Median, p.Min, p.Max,
              f.Median, f.Min, f.Max, f.Median > 0 ? p.Median / f.Median : 0.0);
}

// True once the drawing asked for has been drawn.
bool DrawingDone(ui::TfrmMain& window) { return !window.ChartsLoading(); }

// Each pass processes events for at most 1 ms, so done is checked often. There is no timeout: it
// spins until done returns true.
void WaitUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

}  // namespace

void WaitForCharts(ui::TfrmMain& window) {
  WaitUntil([&] { return DrawingDone(window); });
}

namespace {

double ClickToChart(ui::TfrmMain& window, int32_t jobId, int32_t emptyJobId, int page) {
  // Showing the empty job's no-results page first makes every timed click start from the same
  // state and change the page, so the wait below cannot pass on a chart already shown.
  window.SelectJob(emptyJobId);
  WaitUntil([&] { return DrawingDone(window) && window.Charts()->currentIndex() == core::ChartPageNoResults; });
  const auto start = Clock::now();
  window.SelectJob(jobId);
  WaitUntil([&] { return DrawingDone(window) && window.Charts()->currentIndex() == page; });
  // repaint paints at once, so the time includes the painting itself.
  window.Charts()->repaint();  // the chart as it is painted
  return Ms(Clock::now() - start);
}

// The longest time between two runs of an idle timer while the event loop runs for the time given.
class TGapMeter {
 public:
  // An interval of 0 fires whenever the event loop is free, so the gap between two timeouts is how
  // long other work held the thread.
  TGapMeter() {
    Timer.setInterval(0);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      const qint64 now = Clock.nsecsElapsed();
      Longest = std::max(Longest, now - Last);
      Last = now;
    });
  }
  // Last is reset to 0 as the clock restarts, so the first gap counts from the start. start runs
  // after the timer is started, so its own time counts as a gap. Nanoseconds are turned into ms.
  double Run(int milliseconds, const std::function<void()>& start = {}) {
    Longest = 0;
    Clock.start();
    Last = 0;
    Timer.start();
    if (start) start();
    QTest::qWait(milliseconds);
    Timer.stop();
    return static_cast<double>(Longest) / 1e6;
  }

 private:
  QTimer Timer;
  QElapsedTimer Clock;
  qint64 Last = 0;
  qint64 Longest = 0;
};

// While the job stays selected: an answer of it every 100 ms (stored, then its charts redrawn,
// as the result handler does) and a refresh of the lists every 500 ms.
double StallWhileRedrawing(ui::TfrmMain& window, int32_t jobId, int32_t otherJobId) {
  TGapMeter meter;
  QTimer answers;
  QTimer refreshes;
  int answer = 0;
  // Each tick stores one new result through the window and redraws that job's charts.
  // DiskSpaceLeft cycles from 40001 up to 40099, then 40000.
  QObject::connect(&answers, &QTimer::timeout, [&] {
    model::THLResult result;
    result.JobId = jobId;
    result.JobType = 6;
    result.LastRunTime = model::Now();
    result.DiskSpaceLeft = 40'000 + (++answer % 100);
    result.DiskSize = 102'400;
    window.ResultStored(result);
    window.DrawResultsGraphs(jobId);
  });
  QObject::connect(&refreshes, &QTimer::timeout, [&] { window.Core().RefreshJobs(); });
  // Selecting the other job first puts the selection of jobId, and its first drawing, inside the
  // metered period.
  window.SelectJob(otherJobId);
  return meter.Run(kStallMilliseconds, [&] {
    window.SelectJob(jobId);
    answers.start(100);
    refreshes.start(500);
  });
}

}  // namespace

// Runs in its own process on the database copy. The time covers building the query, reading every
// row and the commit, but not opening the connection.
int RunReadFloor(const char* database, int jobId, int days) {
  database::Connection connection({"", database, "SYSDBA", "masterkey"});
  connection.Open();
  database::Transaction transaction(connection);
  const auto start = Clock::now();
  database::Query query(transaction);
  query.SetSQL("SELECT LastRunTime,DiskSpaceLeft FROM HLResults WHERE JobId = " + std::to_string(jobId) +
               " AND Deleted = 'F' AND LastRunTime >= DATEADD(-" + std::to_string(days) +
               " DAY TO CURRENT_DATE) ORDER BY LastRunTime ASCENDING");
  query.Open();
  double sink = 0;
  while (query.Next()) sink += query.Field(0).AsDateTime() + query.Field(1).AsInt32();
  transaction.Commit();
  // The term that depends on sink makes the printed figure depend on every value read.
  std::printf("%.3f\n", Ms(Clock::now() - start) + (sink < 0 ? 1 : 0));
  return 0;
}

int RunIdleFloor(int milliseconds) {
  TGapMeter meter;
  std::printf("%.3f\n", meter.Run(milliseconds));
  return 0;
}

int RunChartBench(const char* program) {
  ScratchFolder folder("harlune-chart-bench");
  const std::string path = PrepareEmbeddedConsole(folder);
  std::vector<int32_t> jobIds;
  int32_t emptyJobId = -1;
  {
    model::TDBInterface db("HarluneAdmin");
    db.CreateOrUpgradeDatabase(true);
    db.Connect();
    AddUserAndAgent(db);
    for (const TChartJob& job : kChartJobs) db.AddJob(NewJob(job.Name, job.Type, true));
    db.AddJob(NewJob(kEmptyJob, 1, true));
    db.LoadJobs();
    // Ids are read back by name after LoadJobs, in kChartJobs order.
    for (const TChartJob& job : kChartJobs) jobIds.push_back(db.GetJobIdByName(job.Name));
    emptyJobId = db.GetJobIdByName(kEmptyJob);
  }
  {
    const auto start = Clock::now();
    RawClient raw(path);
    for (std::size_t i = 0; i < jobIds.size(); ++i) BulkResults(raw, jobIds[i], kChartJobs[i].Type, kChartJobs[i].Results);
    std::printf("database filled with the results in %.1f s\n", Ms(Clock::now() - start) / 1000);
  }
  // The copy is taken after the bulk fill, so the floor process reads the same rows the window
  // shows.
  const std::string floorCopy = (folder.Path() / "floor.fdb").string();
  std::filesystem::copy_file(path, floorCopy);

  testing::ScriptedPrompts prompts;
  auto window = StartWindow(prompts);
  window->ShowPageMode(core::PageJobs);
  window->Core().GraphRange = kRangeDays;

  std::printf("\nclick to chart, %d rounds each (window %dx%d); a first click reads the range (each round asks\n"
              "for another range, 31 to 35 days, so none is kept), a later one draws the kept results\n",
              kRounds, window->width(), window->height());
  std::printf("  %-31s %-30s %-30s %s\n", "", "   window median (min-max)", "   bare read median (min-max)", "ratio");
  for (std::size_t i = 0; i < jobIds.size(); ++i) {
    std::vector<double> first, later, floor;
    for (int round = 0; round < kRounds; ++round) {
      floor.push_back(RunFloorProcess(QString::fromLocal8Bit(program),
                                      {QStringLiteral("--read-floor"), QString::fromStdString(floorCopy),
                                       QString::number(jobIds[i]), QString::number(kRangeDays)}));
      // First clicks ask for 31 to 35 days, a range the window has no kept results for, so it must
      // read. All results lie within 29 days, so every range holds the same rows.
      window->Core().GraphRange = kRangeDays + 1 + round;
      first.push_back(ClickToChart(*window, jobIds[i], emptyJobId, kChartJobs[i].Page));
      window->Core().GraphRange = kRangeDays;
      // In round 0 the 30-day range has not been read yet, so one untimed click reads it and the
      // timed click after it draws the kept results.
      if (round == 0) ClickToChart(*window, jobIds[i], emptyJobId, kChartJobs[i].Page);  // read once, then kept
      later.push_back(ClickToChart(*window, jobIds[i], emptyJobId, kChartJobs[i].Page));
    }
    PrintRow((std::string(kChartJobs[i].Name) + ", first").c_str(), first, floor);
    PrintRow((std::string(kChartJobs[i].Name) + ", later").c_str(), later, floor);
  }

  std::printf("\nlongest main-thread stall over %d s: the 1000000-result disk job selected, an answer every 100 ms,"
              " a refresh every 500 ms\n", kStallMilliseconds / 1000);
  std::printf("  %-31s %-30s %-30s %s\n", "", "   window median (min-max)", "   idle loop median (min-max)", "ratio");
  std::vector<double> project, floor;
  for (int round = 0; round < kRounds; ++round) {
    floor.push_back(RunFloorProcess(QString::fromLocal8Bit(program),
                                    {QStringLiteral("--idle-floor"), QString::number(kStallMilliseconds)}));
    // jobIds[3] is the 1000000-result disk job and jobIds[1] the 100000-result one, per kChartJobs
    // order.
    project.push_back(StallWhileRedrawing(*window, jobIds[3], jobIds[1]));
  }
  PrintRow("longest stall", project, floor);
  return 0;
}

}  // namespace harlune::bench
