#include "bench/mainwindow_bench/LayoutScreenshots.h"

#include <QAction>
#include <QSplitter>
#include <QTest>

#include <cstdio>
#include <memory>
#include <stdexcept>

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
constexpr int kDraggedPieWidth = 285;

void FillDatabase() {
  model::TDBInterface db("HarluneAdmin");
  db.CreateOrUpgradeDatabase(true);
  db.Connect();
  AddUserAndAgent(db);
  db.AddJob(NewJob(kDiskJob, 6, true));
  db.AddJob(NewJob("Ping the router", 1, true));
  db.LoadJobs();
  const int32_t diskJob = db.GetJobIdByName(kDiskJob);
  const model::TDateTime now = model::Now();
  for (int run = 0; run < 12; ++run) {
    model::THLResult result;
    result.JobId = diskJob;
    result.JobType = 6;
    result.LastRunTime = now - (12 - run) / 8.0;
    result.DiskSize = 476000;
    result.DiskSpaceLeft = 236000 + 700 * run;
    db.AddResult(result);
  }
  model::THLAlarmRule rule;
  rule.JobId = diskJob;
  rule.MinDiskSpace = 10;
  db.AddAlarmRule(rule);
  model::THLFilter filter;
  filter.FilterStr = "the";
  db.AddFilter(filter);
}

// The filter list's caption at the pane's default width, with a filter chosen.
void SaveChosenFilter(ui::TfrmMain& window, const TPictureFolder& pictures) {
  QTreeWidget* filters = window.FilterListView();
  filters->setCurrentItem(filters->topLevelItem(0));
  QTest::qWait(50);
  pictures.Save(window, QStringLiteral("layout-default-size-filter-chosen"));
  filters->clearSelection();
  QTest::qWait(50);
}

void ShowDiskJob(ui::TfrmMain& window) {
  window.ShowPageMode(core::PageJobs);
  window.SelectJob(window.Core().Database().GetJobIdByName(kDiskJob));
  WaitForCharts(window);
  QTest::qWait(50);  // the page shown is laid out with its stored split
}

// File > Exit, then the closing wait to its end; the window is gone afterwards.
void ExitConsole(std::unique_ptr<ui::TfrmMain>& window) {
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
  const QList<int> sizes = window.Charts()->DiskSplitter()->sizes();
  std::printf("%s: disk page line chart %d px, pie %d px\n", when, sizes.value(0), sizes.value(1));
}

}  // namespace

void SaveLayoutScreenshots(const TPictureFolder& pictures) {
  ScratchFolder folder("harlune-layout-screenshots");
  PrepareEmbeddedConsole(folder);
  FillDatabase();
  testing::ScriptedPrompts prompts;

  auto window = StartWindow(prompts, TStartSize::AsStored);
  ShowDiskJob(*window);
  pictures.Save(*window, QStringLiteral("layout-first-start-default-size"));
  SaveChosenFilter(*window, pictures);
  window->resize(700, window->height());
  QTest::qWait(50);
  pictures.Save(*window, QStringLiteral("layout-700px-wide"));
  window->resize(1280, 860);
  QTest::qWait(50);
  ShowDiskJob(*window);
  // The user drags the disk page's split: a wider pie.
  QSplitter* split = window->Charts()->DiskSplitter();
  const int length = split->sizes().value(0) + split->sizes().value(1);
  split->setSizes({length - kDraggedPieWidth, kDraggedPieWidth});
  PrintDiskSplit(*window, "before File > Exit at 1280x860");
  pictures.Save(*window, QStringLiteral("layout-1280x860-before-exit"));
  ExitConsole(window);

  window = StartWindow(prompts, TStartSize::AsStored);
  ShowDiskJob(*window);
  PrintDiskSplit(*window, "after the restart");
  pictures.Save(*window, QStringLiteral("layout-restored-disk-split-after-restart"));
  ExitConsole(window);
}

}  // namespace harlune::bench
