// The window's layout across a restart: File > Exit stores it, the next start brings it back as it
// was left. The disk page's split, the log's columns, and a console that never got as far as its
// window, which leaves the settings file alone.
#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include <fstream>
#include <sstream>

#include "console/core/ActionEnabling.h"
#include "console/core/LogList.h"
#include "console/model/DateTime.h"
#include "tests/fixtures/OtherProgram.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {
namespace {

// The job that SetUp adds results to, and whose selection brings up the disk chart; it is looked
// up by name both in the database and in the window.
constexpr const char* kDiskJob = "Check Space on My C Drive";

// The settings file's raw bytes, read in binary, so the last test can compare the file before and
// after a console's run.
std::string SettingsFileBytes() {
  std::ifstream in(model::THLAdminCB::SettingsFile(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stored disk split: the pie pane's width.
int32_t StoredDiskSplit() {
  // A fresh object read from the file, so this sees what the last Exit wrote rather than what a
  // window still holds.
  model::THLAdminCB settings;
  settings.ReadSettings();
  return settings.SplitDiskFreePos;
}

// Reads, changes and writes back, so fields the change leaves alone keep their stored values.
void StoreLayout(const std::function<void(model::THLAdminCB&)>& change) {
  model::THLAdminCB settings;
  settings.ReadSettings();
  change(settings);
  settings.WriteSettings();
}

class WindowLayoutTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // Six results give the disk page a chart to show. Free space grows by 500 per run, from 236000
    // to 238500, against a size of 476000.
    auto db = console_->NewInterface();
    db->Connect();
    db->LoadJobs();
    const int32_t diskJob = db->GetJobIdByName(kDiskJob);
    for (int run = 0; run < 6; ++run) {
      model::THLResult result;
      result.JobId = diskJob;
      result.JobType = 6;
      // Oldest first: run 0 lies 6/24 before now and run 5 lies 1/24 before.
      result.LastRunTime = model::Now() - (6 - run) / 24.0;
      result.DiskSize = 476000;
      result.DiskSpaceLeft = 236000 + 500 * run;
      db->AddResult(result);
    }
    StoreLayout([](model::THLAdminCB& s) {
      s.FormWidth = 1280;
      s.FormHeight = 860;
    });
  }

  // File > Exit and the closing wait to its end; the window is gone afterwards.
  void Exit() {
    Window().Actions().Action(core::TMainAction::FileExit)->trigger();
    // Polls up to 2000 times 10 ms, which is 20 s. Destroying the window afterwards makes the next
    // StartWindow build a new one that reads the file again.
    for (int i = 0; i < 2000 && !Core().CloseCompleted(); ++i) QTest::qWait(10);
    ASSERT_TRUE(Core().CloseCompleted());
    window_.reset();
  }

  void ShowDiskPage() {
    Window().ShowPageMode(core::PageJobs);
    Window().SelectJob(JobId(kDiskJob));
    WaitForCharts();
    ASSERT_EQ(Window().Charts()->currentIndex(), core::ChartPageDiskFree);
    QSplitter* split = Window().Charts()->DiskSplitter();
    // The stored split is applied once the page is laid out.
    for (int i = 0; i < 200 && split->sizes().value(1) == 0; ++i) QTest::qWait(10);
    QTest::qWait(20);
  }

  int PieWidth() const { return window_->Charts()->DiskSplitter()->sizes().value(1); }
};

TEST_F(WindowLayoutTest, TheDiskSplitComesBackAsThePiePanesWidthItWasLeftAt) {
  StartWindow();
  ShowDiskPage();
  QSplitter* split = Window().Charts()->DiskSplitter();
  // Keeps the splitter's total length and gives the pie pane 236 of it; the other pane takes the
  // rest.
  const int length = split->sizes().value(0) + split->sizes().value(1);
  split->setSizes({length - 236, 236});
  ASSERT_EQ(PieWidth(), 236);
  Exit();
  EXPECT_EQ(StoredDiskSplit(), 236);

  // Two more cycles show that a start which moves nothing writes the same 236 back.
  for (int restart = 0; restart < 2; ++restart) {
    StartWindow();
    ShowDiskPage();
    EXPECT_EQ(PieWidth(), 236) << restart;
    Exit();
    EXPECT_EQ(StoredDiskSplit(), 236) << restart;
  }
}

TEST_F(WindowLayoutTest, ASplitLeavingAPaneUnderItsMinimumFallsBackToTheDefault) {
  const int32_t defaultPosition = model::THLAdminCB().SplitDiskFreePos;
  // 0 leaves no pie pane, 48 leaves one too narrow, and 100000 is more than the splitter's length,
  // which squeezes the other pane. Each must show the default and store it on exit.
  for (const int32_t stored : {0, 48, 100000}) {
    StoreLayout([stored](model::THLAdminCB& s) { s.SplitDiskFreePos = stored; });
    StartWindow();
    ShowDiskPage();
    EXPECT_EQ(PieWidth(), defaultPosition) << stored;
    const QSplitter* split = Window().Charts()->DiskSplitter();
    EXPECT_GE(split->widget(0)->width(), split->widget(0)->minimumSizeHint().width()) << stored;
    Exit();
    EXPECT_EQ(StoredDiskSplit(), defaultPosition) << stored;
  }
}

TEST_F(WindowLayoutTest, ASplitterThatWasNeverLaidOutKeepsWhatTheFileHeld) {
  StoreLayout([](model::THLAdminCB& s) { s.SplitDiskFreePos = 236; });
  StartWindow();
  // The splitter is never laid out, so Exit must keep the stored 236 instead of writing its
  // unlaid-out sizes.
  ASSERT_NE(Window().Charts()->currentIndex(), core::ChartPageDiskFree);  // the disk page is never shown
  Exit();
  EXPECT_EQ(StoredDiskSplit(), 236);
}

TEST_F(WindowLayoutTest, TheLogsTimeAndTextAreReadableAtTheDefaultSize) {
  const model::THLAdminCB defaults;
  const struct {
    const char* Case;
    int32_t TimeWidth;
    int32_t DetailsWidth;
  } cases[] = {
      {"the defaults", defaults.lvLogCWTime, defaults.lvLogCWDetails},
      {"collapsed columns", 0, 0},
  };
  for (const auto& c : cases) {
    // Form size and split are reset in each case, so the log pane has its default width whatever
    // the last case left.
    StoreLayout([&](model::THLAdminCB& s) {
      s.FormWidth = defaults.FormWidth;
      s.FormHeight = defaults.FormHeight;
      s.SplitBarHPos = defaults.SplitBarHPos;
      s.lvLogCWTime = c.TimeWidth;
      s.lvLogCWDetails = c.DetailsWidth;
    });
    StartWindow();
    // A long row for the columns to size to; the 20 ms wait lets the view take it in.
    Core().LogList().AddLogEntry(core::kLogNotice, "Shutting down, waiting for threads to finish...");
    QTest::qWait(20);
    QTreeView* log = Window().LogListView();
    // Called through the base class because QTreeView declares its sizeHintForColumn override
    // protected.
    const QAbstractItemView& rows = *log;
    // Every time text whole: the column is as wide as its rows and its caption ask.
    EXPECT_GE(log->columnWidth(core::TLogList::TimeColumn), rows.sizeHintForColumn(core::TLogList::TimeColumn))
        << c.Case;
    EXPECT_GE(log->columnWidth(core::TLogList::TimeColumn), log->header()->sectionSizeHint(core::TLogList::TimeColumn))
        << c.Case;
    // The text starts inside the pane, with room for its first words.
    const int textStart = log->columnViewportPosition(core::TLogList::DetailsColumn);
    EXPECT_LE(textStart + log->fontMetrics().horizontalAdvance(QStringLiteral("Shutting down")),
              log->viewport()->width())
        << c.Case;
    // Collapsed widths of 0 must have been widened on start to at least this text's width.
    EXPECT_GE(log->columnWidth(core::TLogList::DetailsColumn),
              log->fontMetrics().horizontalAdvance(QStringLiteral("Real-time log details")))
        << c.Case;
    Exit();
  }
}

TEST_F(WindowLayoutTest, AConsoleWhoseDatabaseIsInUseLeavesTheSettingsFileByteForByte) {
  StoreLayout([](model::THLAdminCB& s) {
    s.lvJobsCWJobName = 260;
    s.LastSelectedFilter = 4;
    // Values differing from the defaults, so any rewrite of the file would show in its bytes.
    s.SplitDiskFreePos = 236;
  });
  const std::string before = SettingsFileBytes();
  // Another program holds the database file open; its line "attached" confirms the hold is in
  // place before the console starts.
  OtherProgram holder({"hold", console_->Folder().Location() + "HARLUNE.FDB"});
  ASSERT_EQ(holder.ReadLine(), "attached");
  core::TAdminCoreOptions options;
  options.ThisComputerName = "OTHERPC";
  options.AgentPort = "1";
  options.ListenerAddress = "127.0.0.1";
  // Port 0 takes any free port, and a 1 ms closing poll shortens the console's own close.
  options.ListenerPort = "0";
  options.ClosingPoll = std::chrono::milliseconds(1);
  window_ = std::make_unique<ui::TfrmMain>(prompts_, std::move(options));
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // No Exit is triggered: the console closes by itself once it cannot use the database.
  for (int i = 0; i < 2000 && !Core().CloseCompleted(); ++i) QTest::qWait(10);
  ASSERT_TRUE(Core().CloseCompleted());
  ASSERT_EQ(prompts_.Errors.size(), 1u);
  window_.reset();
  // Nothing was written: the file still matches the bytes taken before the start.
  EXPECT_EQ(SettingsFileBytes(), before);
}

}  // namespace
}  // namespace harlune::testing
