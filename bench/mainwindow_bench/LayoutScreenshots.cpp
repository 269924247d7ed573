/*
 * Builds a database of its own with disk, ping and long-named jobs, starts the main window on it,
 * and saves pictures at the stored size, 700 pixels wide, 1280 by 860 and 600 by 450. The first
 * session is closed with File > Exit and the window started again, to show that the dragged split
 * of the disk page comes back. After each close the stored split and column widths are printed.
 * Between steps short QTest::qWait calls let layouts and charts settle. Helpers print the job list
 * and the disk split to standard output, so the run can also be checked as text.
 */
#include "bench/mainwindow_bench/LayoutScreenshots.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QSplitter>
#include <QTest>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "bench/BenchSupport.h"
#include "bench/mainwindow_bench/BenchWindow.h"
#include "bench/mainwindow_bench/ChartBench.h"
#include "console/core/ActionEnabling.h"
#include "console/model/DateTime.h"
#include "console/model/HLAdminCB.h"
#include "console/ui/MainWindow.h"
#include "console/ui/ResultCharts.h"

namespace harlune::bench {

namespace {

constexpr const char* kDiskJob = "Disk space of the file server";
constexpr const char* kPingJob = "Ping the router";
// The pie width set by hand, as if dragged, so the restart can be compared against 285 px.
constexpr int kDraggedPieWidth = 285;
// Names of the longest a job may have, without a blank: one job with results, one without.
const std::string kLongChartedJob = "Uptime" + std::string(244, 'U');
const std::string kLongNoResultsJob = "Ping" + std::string(246, 'P');

// Opens the database named HarluneAdmin. The first pass adds 12 ping results and 12 disk results.
// The jobs are loaded again before each round of name lookups. The two long-named jobs come after,
// and only the uptime one gets results.
void FillDatabase() {
  model::TDBInterface db("HarluneAdmin");
  db.CreateOrUpgradeDatabase(true);
  db.Connect();
  AddUserAndAgent(db);
  db.AddJob(NewJob(kDiskJob, 6, true));
  db.AddJob(NewJob(kPingJob, 1, true));
  db.LoadJobs();
  const int32_t diskJob = db.GetJobIdByName(kDiskJob);
  const model::TDateTime now = model::Now();
  for (int run = 0; run < 12; ++run) {
    model::THLResult ping;
    ping.JobId = db.GetJobIdByName(kPingJob);
    ping.JobType = 1;
    // Runs are an eighth of a TDateTime unit apart: run 0 is 12/8 = 1.5 units before now, and run
    // 11 is 1/8 = 0.125.
    ping.LastRunTime = now - (12 - run) / 8.0;
    // run % 5 == 0 holds for runs 0, 5 and 10, so 3 of the 12 ping results get PingResultType 1.
    ping.PingResultType = run % 5 == 0 ? 1 : 0;
    db.AddResult(ping);
    model::THLResult result;
    result.JobId = diskJob;
    result.JobType = 6;
    result.LastRunTime = now - (12 - run) / 8.0;
    result.DiskSize = 476000;
    // Free space grows by 700 per run, from 236000 to 243700 out of 476000.
    result.DiskSpaceLeft = 236000 + 700 * run;
    db.AddResult(result);
  }
  db.AddJob(NewJob(kLongChartedJob, 10, true));
  db.AddJob(NewJob(kLongNoResultsJob, 1, true));
  // Loaded again so GetJobIdByName finds the two jobs just added.
  db.LoadJobs();
  for (int run = 0; run < 12; ++run) {
    model::THLResult uptime;
    uptime.JobId = db.GetJobIdByName(kLongChartedJob);
    uptime.JobType = 10;
    uptime.LastRunTime = now - (12 - run) / 8.0;
    uptime.DaysUptime = run;
    db.AddResult(uptime);
  }
  model::THLAlarmRule rule;
  rule.JobId = diskJob;
  rule.MinDiskSpace = 10;
  db.AddAlarmRule(rule);
  model::THLFilter filter;
  // One filter, so the filter list has an item to choose.
  filter.FilterStr = "the";
  db.AddFilter(filter);
}

// The filter list's caption at the pane's default width, with a filter chosen.
void SaveChosenFilter(ui::TfrmMain& window, const TPictureFolder& pictures) {
  // Selects the first filter and waits for the caption to update before saving. The selection is
  // cleared afterwards, so later steps start with no filter chosen.
  QTreeWidget* filters = window.FilterListView();
  filters->setCurrentItem(filters->topLevelItem(0));
  QTest::qWait(50);
  pictures.Save(window, QStringLiteral("layout-default-size-filter-chosen"));
  filters->clearSelection();
  QTest::qWait(50);
}

// An answer of the job stored as the result handler stores it, and the selected job's charts
// drawn again, as after an answer.
void StoreAnswer(ui::TfrmMain& window, int32_t jobId) {
  // A ping answer of type 0 stamped now. ResultStored tells the window about it, and clicking the
  // button of the current GraphRange redraws the selected job's charts before WaitForCharts.
  model::THLResult result;
  result.JobId = jobId;
  result.JobType = 1;
  result.PingResultType = 0;
  result.LastRunTime = model::Now();
  window.Core().Database().AddResult(result);
  window.ResultStored(result);
  window.RangeBar()->Button(window.Core().GraphRange)->click();
  WaitForCharts(window);
}

// Answers the next question box Yes, as the user does.
void AnswerYesWhenAsked() {
  // A heap timer, because this function returns before the box appears. It polls the active modal
  // widget every 10 ms, clicks Yes once and deletes itself with deleteLater. It must be started
  // before the action that opens the box, whose modal loop keeps the timer running.
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    box->button(QMessageBox::Yes)->click();
  });
  poll->start();
}

// Prints the row count, the text of the row at point (4, 4) in the view, the scroll position, and
// either the no-results label's text with whitespace collapsed or "a chart".
void PrintJobList(ui::TfrmMain& window, const char* when) {
  QTreeView* list = window.JobListView();
  std::printf("%s: %d jobs listed, the first in view \"%s\", scrolled %d of %d, chart area \"%s\"\n", when,
              list->model()->rowCount(), list->indexAt(QPoint(4, 4)).data().toString().toLocal8Bit().constData(),
              list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum(),
              window.Charts()->currentWidget() == window.Charts()->NoResultsLabel()
                  ? window.Charts()->NoResultsLabel()->text().simplified().toLocal8Bit().constData()
                  : "a chart");
}

// At the default size: a new job with a 10 s interval answers once, a job with results is
// selected and deleted through the question box, as a user does it.
void SaveDeletedJob(ui::TfrmMain& window, const TPictureFolder& pictures) {
  model::THLJob job = NewJob("New ping every 10 s", 1, true);
  job.RunEveryDurationType = 2;
  job.RunEveryXSeconds = 10;
  // Stored through the core as a user's new job. One answer is then stored for it before the ping
  // job with results is selected.
  window.Core().StoreNewJob(job, true);
  WaitForCharts(window);
  StoreAnswer(window, window.Core().Database().GetJobIdByName(job.Name));
  window.SelectJob(window.Core().Database().GetJobIdByName(kPingJob));
  WaitForCharts(window);
  QTest::qWait(50);
  PrintJobList(window, "before the delete");
  pictures.Save(window, QStringLiteral("delete-job-with-results-selected"));
  // Armed before the trigger, because the question box runs modally inside trigger and would
  // otherwise wait for a user.
  AnswerYesWhenAsked();
  window.Actions().Action(core::TMainAction::DeleteJob)->trigger();
  WaitForCharts(window);
  QTest::qWait(100);
  PrintJobList(window, "after the delete");
  pictures.Save(window, QStringLiteral("delete-job-after"));
}

// The two jobs of long names selected at a narrow and a wide window: the window keeps its width.
void SaveLongNames(ui::TfrmMain& window, const TPictureFolder& pictures) {
  window.ShowPageMode(core::PageJobs);
  // Two widths, 798 and 1400, at height 860, each showing the no-results job and then the charted
  // one. The printed width shows whether the window kept the size asked for, and the pictures are
  // named like layout-long-name-chart-1400px.
  for (const int width : {798, 1400}) {
    window.resize(width, 860);
    QTest::qWait(50);
    for (const auto& [name, picture] : {std::pair{kLongNoResultsJob, "no-results"}, std::pair{kLongChartedJob, "chart"}}) {
      window.SelectJob(window.Core().Database().GetJobIdByName(name));
      WaitForCharts(window);
      QTest::qWait(50);
      std::printf("long job name, %s, window asked %d px: %d px wide\n", picture, width, window.width());
      pictures.Save(window, QStringLiteral("layout-long-name-%1-%2px").arg(QString::fromLatin1(picture)).arg(width));
    }
  }
}

void ShowDiskJob(ui::TfrmMain& window) {
  // The jobs page comes first, so the disk job's charts are the ones shown.
  window.ShowPageMode(core::PageJobs);
  window.SelectJob(window.Core().Database().GetJobIdByName(kDiskJob));
  WaitForCharts(window);
  QTest::qWait(50);  // the page shown is laid out with its stored split
}

// File > Exit, then the closing wait to its end; the window is gone afterwards.
void ExitConsole(std::unique_ptr<ui::TfrmMain>& window) {
  // Waits up to 3000 × 10 ms, 30 s, for the core to finish closing. It then destroys the window
  // and reads the settings back from storage to print what the close wrote.
  QAction* exit = window->Actions().Action(core::TMainAction::FileExit);
  exit->trigger();
  for (int i = 0; i < 3000 && !window->Core().CloseCompleted(); ++i) QTest::qWait(10);
  if (!window->Core().CloseCompleted()) throw std::runtime_error("the console did not close");
  window.reset();
  model::THLAdminCB stored;
  stored.ReadSettings();
  std::printf("closed at %dx%d: SplitDiskFreePos=%d SplitBarHPos=%d lvLogCWTime=%d lvLogCWDetails=%d\n",
              stored.FormWidth, stored.FormHeight, stored.SplitDiskFreePos, stored.SplitBarHPos, stored.lvLogCWTime,
              stored.lvLogCWDetails);
}

void PrintDiskSplit(ui::TfrmMain& window, const char* when) {
  // QList::value gives 0 for a missing pane, so a splitter with fewer than two panes prints zeros
  // instead of failing.
  const QList<int> sizes = window.Charts()->DiskSplitter()->sizes();
  std::printf("%s: disk page line chart %d px, pie %d px\n", when, sizes.value(0), sizes.value(1));
}

}  // namespace

// The split is dragged at 1280 by 860 before the first exit, so the stored split can be compared
// after the restart. The second window then goes to 600 by 450 for the delete and long-name steps.
void SaveLayoutScreenshots(const TPictureFolder& pictures) {
  ScratchFolder folder("harlune-layout-screenshots");
  PrepareEmbeddedConsole(folder);
  FillDatabase();
  testing::ScriptedPrompts prompts;

  auto window = StartWindow(prompts, TStartSize::AsStored);
  ShowDiskJob(*window);
  pictures.Save(*window, QStringLiteral("layout-first-start-default-size"));
  SaveChosenFilter(*window, pictures);
  // Only the width changes; the height stays as stored.
  window->resize(700, window->height());
  QTest::qWait(50);
  pictures.Save(*window, QStringLiteral("layout-700px-wide"));
  window->resize(1280, 860);
  QTest::qWait(50);
  ShowDiskJob(*window);
  // The user drags the disk page's split: a wider pie.
  QSplitter* split = window->Charts()->DiskSplitter();
  // Keeps the total length of both panes and gives 285 of it to the pie; 900 px in all, for
  // example, becomes 615 and 285.
  const int length = split->sizes().value(0) + split->sizes().value(1);
  split->setSizes({length - kDraggedPieWidth, kDraggedPieWidth});
  PrintDiskSplit(*window, "before File > Exit at 1280x860");
  pictures.Save(*window, QStringLiteral("layout-1280x860-before-exit"));
  ExitConsole(window);

  // The same prompts and the same stored settings, so this start reads what the exit just wrote.
  window = StartWindow(prompts, TStartSize::AsStored);
  ShowDiskJob(*window);
  PrintDiskSplit(*window, "after the restart");
  pictures.Save(*window, QStringLiteral("layout-restored-disk-split-after-restart"));
  window->resize(600, 450);  // the settings' default size
  QTest::qWait(50);
  SaveDeletedJob(*window, pictures);
  SaveLongNames(*window, pictures);
  ExitConsole(window);
}

}  // namespace harlune::bench
