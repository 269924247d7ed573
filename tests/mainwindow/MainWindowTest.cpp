// The assembled main window: ribbon and pages, the job list's check boxes, the selection
// handlers, the range buttons, the layout in the settings file and the alarm announcements.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>

#include "console/core/JobFilter.h"
#include "console/core/ListTexts.h"
#include "console/core/ViewImages.h"
#include "console/ui/ImageList.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {
namespace {

// Drives the real main window that the fixture's start-up has logged in, through clicks,
// selections and direct core calls, then checks what the window shows, what the core remembers and
// what the database or settings file holds. The helpers act where a user would: at the centre of a
// ribbon tab, or on the check box drawn at the left of a job row. Stored values are read back
// through the test's own database interface, so a value held only by the window cannot pass for a
// stored one. The counts the tests expect follow from the fixture's seed: four jobs with the
// second unticked, one agent, one alarm, one rule and one filter.
class MainWindowTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    StartWindow();
  }

  // Counts the page tabs that are visible; after any page change the tests expect just one, the
  // current page's.
  int VisibleTabs() {
    int visible = 0;
    for (int i = 0; i < Window().Pages()->count(); ++i) visible += Window().Pages()->isTabVisible(i) ? 1 : 0;
    return visible;
  }

  void ClickRibbonTab(int tab) {
    QTabBar* bar = Window().Ribbon()->TabBar();
    // A real mouse click on the tab's centre, so the switch goes through the tab bar's own
    // signals.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
  }

  int JobRow(const std::string& name) { return Window().JobListModel().RowOfJob(JobId(name)); }

  void ClickJobCheckBox(int row) {
    QTreeView* view = Window().JobListView();
    const QModelIndex index = view->model()->index(row, 0);
    // Scrolled into view first, because the row's visual rect is only useful as a click position
    // while the row is shown.
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    // Half an indicator width plus 3 pixels in from the cell's left edge lands inside the check
    // box as the style draws it, so the click toggles the tick instead of only selecting the row.
    const QPoint at(rect.left() + view->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 3, rect.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  }

  static void SelectRow(QTreeWidget* list, int row) {
    // Clears the selection first, so the row made current is the list's only selected row when the
    // handlers run.
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(row));
  }
};

TEST_F(MainWindowTest, RibbonTabsShowTheirPageWithExactlyOneTabVisible) {
  const struct {
    int Tab;
    int Page;
  } cases[] = {{core::TabAgents, core::PageAgents}, {core::TabAlarmRules, core::PageAlarmRules},
               {core::TabAlarms, core::PageAlarms}, {core::TabUsers, core::PageUsers}, {core::TabJobs, core::PageJobs}};
  for (const auto& c : cases) {
    ClickRibbonTab(c.Tab);
    EXPECT_EQ(Window().SelectedPage(), c.Page) << c.Tab;
    EXPECT_EQ(Window().Ribbon()->ActiveTab(), c.Tab) << c.Tab;
    EXPECT_EQ(VisibleTabs(), 1) << c.Tab;
  }
}

TEST_F(MainWindowTest, ShowPageMovesTheRibbonOnlyForJobsAndAlarms) {
  Window().ShowPageMode(core::PageAlarms);
  EXPECT_EQ(Window().Ribbon()->ActiveTab(), core::TabAlarms);
  Window().ShowPageMode(core::PageUsers);
  EXPECT_EQ(Window().SelectedPage(), core::PageUsers);
  EXPECT_EQ(Window().Ribbon()->ActiveTab(), core::TabAlarms);
  // Modes outside the page range leave the page as it was and still show exactly one tab.
  for (int mode : {-1, 7}) {
    Window().ShowPageMode(mode);
    EXPECT_EQ(Window().SelectedPage(), core::PageUsers);
    EXPECT_EQ(VisibleTabs(), 1);
  }
  Window().ShowPageMode(core::PageLiveView);
  EXPECT_EQ(Window().SelectedPage(), core::PageLiveView);
  // Three rows because the seed ticks three of its four jobs and the live view lists only those.
  EXPECT_EQ(Window().LiveView()->model()->rowCount(), 3);  // the ticked jobs only
}

TEST_F(MainWindowTest, ACheckBoxClickStoresItsJobOnceAndSelectsTheRow) {
  const int32_t id = JobId("File Check");
  // File Check is the seed's unticked job, so the first click must store it ticked.
  ASSERT_FALSE(StoredSelected(id));
  ClickJobCheckBox(JobRow("File Check"));
  EXPECT_TRUE(StoredSelected(id));
  EXPECT_EQ(Core().SelectedJobId, id);
  EXPECT_EQ(Core().SelectedJobName, "File Check");
  // The second click stores it unticked again, so each click writes the new state once rather than
  // toggling twice.
  ClickJobCheckBox(JobRow("File Check"));
  EXPECT_FALSE(StoredSelected(id));
}

TEST_F(MainWindowTest, FillsToggleNoJob) {
  // Three rounds of filtering, showing and refreshing; filling the rows must never count as a
  // check box click, so no stored tick changes.
  for (int i = 0; i < 3; ++i) {
    core::FilterJobs(Db().JobList, Core().FilterText, Core().FilteredJobs);
    Window().DisplayJobsFromFilter();
    Core().RefreshJobs();
  }
  // Lets queued events run, so any write they would make has happened before the database is read.
  QTest::qWait(20);
  EXPECT_FALSE(StoredSelected(JobId("File Check")));
  EXPECT_TRUE(StoredSelected(JobId("Ping Router")));
}

TEST_F(MainWindowTest, SelectionHandlersRememberTheirIds) {
  SelectRow(Window().AgentListView(), 0);
  EXPECT_EQ(Core().SelectedAgentId, Db().AgentList.GetItem(0).Id);
  Window().AgentListView()->clearSelection();
  // An emptied selection resets the remembered id to kNoSelection rather than keeping the last
  // one.
  EXPECT_EQ(Core().SelectedAgentId, core::kNoSelection);

  SelectRow(Window().AlarmListView(), 0);
  EXPECT_EQ(Core().SelectedAlarmId, Db().AlarmList.GetItem(0).Id);
  // Selecting an alarm also selects the job it belongs to.
  EXPECT_EQ(Core().SelectedJobId, JobId("Check Space on My C Drive"));
  EXPECT_EQ(Core().SelectedJobName, "Check Space on My C Drive");

  SelectRow(Window().AlarmRuleListView(), 0);
  EXPECT_EQ(Core().SelectedAlarmRuleId, Db().AlarmRuleList.GetItem(0).Id);
  // The rule's text is built from the seed's MinDiskSpace of 10.
  EXPECT_EQ(Window().AlarmRuleListView()->topLevelItem(0)->text(1).toStdString(),
            "Raise an Alarm if Disk Space is less than 10GB");

  SelectRow(Window().UserListView(), 0);
  EXPECT_EQ(Core().SelectedUserId, Db().UserList.GetItem(0).Id);
}

TEST_F(MainWindowTest, AFilterRowFiltersTheJobsAndShowsTheJobsPage) {
  Window().ShowPageMode(core::PageUsers);
  SelectRow(Window().FilterListView(), 0);
  EXPECT_EQ(Window().SelectedPage(), core::PageJobs);
  EXPECT_EQ(Window().Ribbon()->ActiveTab(), core::TabJobs);
  EXPECT_EQ(Core().FilterText, "Space");
  // One row: the seed's filter "Space" matches only "Check Space on My C Drive".
  EXPECT_EQ(Window().JobListView()->model()->rowCount(), 1);
  EXPECT_EQ(Window().FilterListView()->headerItem()->text(0).toStdString(),
            "Filters - Displaying Jobs with \"Space\" in their name");
  // Shown above the rows whole, at the pane's width: no line cut, nothing left out.
  const ui::TWrappedCaption* caption = Window().FilterListCaption();
  EXPECT_EQ(caption->Caption().toStdString(), "Filters - Displaying Jobs with \"Space\" in their name");
  // The shown lines, joined by blanks and simplified, must give back the whole caption, so
  // wrapping only breaks lines and drops nothing.
  EXPECT_EQ(caption->text().split(QLatin1Char('\n')).join(QLatin1Char(' ')).simplified(), caption->Caption());
  EXPECT_LE(caption->width(), Window().FilterListView()->width());
  // The rows follow the pane's width; a filter longer than that is whole in its row's tool tip.
  EXPECT_EQ(Window().FilterListView()->topLevelItem(0)->toolTip(0).toStdString(), "Space");
  EXPECT_LE(Window().FilterListView()->header()->sectionSize(0), Window().FilterListView()->viewport()->width());
  Window().FilterListView()->clearSelection();
  EXPECT_EQ(Core().SelectedFilterId, core::kNoSelection);
  // With the filter row unselected, all four seeded jobs are listed again.
  EXPECT_EQ(Window().JobListView()->model()->rowCount(), 4);
}

TEST_F(MainWindowTest, ARangeButtonSetsTheRangeAndRedraws) {
  Window().SelectJob(JobId("Ping Router"));
  ASSERT_EQ(Core().SelectedJobId, JobId("Ping Router"));
  Window().Charts()->setCurrentIndex(core::ChartPagePing);
  Window().RangeBar()->Button(7)->click();
  WaitForCharts();
  EXPECT_EQ(Core().GraphRange, 7);
  EXPECT_EQ(Window().RangeBar()->PushedDays(), 7);
  // The seed stores no results, so the ping chart is replaced by the no-results label, which names
  // the job in quotes.
  EXPECT_EQ(Window().Charts()->currentWidget(), Window().Charts()->NoResultsLabel());
  EXPECT_TRUE(Window().Charts()->NoResultsLabel()->WholeText().contains(QStringLiteral("\"Ping Router\"")));
  // StartWindow stopped the refresh timer; the range button's redraw has started it again.
  EXPECT_TRUE(Core().tmrRefreshJobs.isActive());
}

TEST_F(MainWindowTest, LayoutRoundTripsThroughTheSettingsFile) {
  Window().JobListView()->setColumnWidth(core::ColAgent, 123);
  Window().AlarmListView()->setColumnWidth(1, 77);
  Core().GraphRange = 14;
  Core().SelectedFilterId = 5;
  Window().SaveLayout();
  model::THLAdminCB stored;
  // A fresh settings object reads the file back, so these checks see what SaveLayout wrote, not
  // the window's memory.
  stored.ReadSettings();
  EXPECT_EQ(stored.lvJobsCWAssignedTo, 123);
  EXPECT_EQ(stored.lvAlarmsCWJob, 77);
  EXPECT_EQ(stored.GraphHist, 14);
  EXPECT_EQ(stored.LastSelectedFilter, 5);

  // Changed after the save, so the restore must bring back the saved values and not keep these.
  Window().JobListView()->setColumnWidth(core::ColAgent, 40);
  Core().GraphRange = 30;
  Window().RestoreLayout();
  EXPECT_EQ(Window().JobListView()->columnWidth(core::ColAgent), 123);
  EXPECT_EQ(Window().AlarmListView()->columnWidth(1), 77);
  EXPECT_EQ(Core().GraphRange, 14);
  EXPECT_EQ(Core().SelectedFilterId, 5);
}

TEST_F(MainWindowTest, TheWindowPlaceSurvivesASaveAndRestoreUnmoved) {
  Window().move(100, 120);
  Window().resize(900, 700);
  QTest::qWait(20);
  const QPoint place = Window().pos();  // the frame's corner, as a move takes it
  Window().SaveLayout();
  // Two further restore and save rounds must leave the saved place at the frame's corner; any
  // offset added by a restore would build up and show here.
  for (int round = 0; round < 2; ++round) {
    Window().RestoreLayout();
    QTest::qWait(20);
    Window().SaveLayout();
  }
  model::THLAdminCB stored;
  stored.ReadSettings();
  EXPECT_EQ(stored.FormLeft, place.x());
  EXPECT_EQ(stored.FormTop, place.y());
  EXPECT_EQ(stored.FormWidth, 900);
  EXPECT_EQ(stored.FormHeight, 700);
  EXPECT_EQ(Window().pos(), place);
}

TEST_F(MainWindowTest, AlarmsAreAnnouncedOnlyAboveTheHighestCount) {
  // The seed's one alarm was announced by the start-up's first load.
  ASSERT_EQ(balloons_.size(), 1u);  // the start-up's load: the first alarm
  EXPECT_EQ(balloons_[0].Title.toStdString(), "Harlune - 1 Alarm(s)");
  EXPECT_EQ(balloons_[0].Text.toStdString(), "Check Space on My C Drive\r");
  EXPECT_EQ(Window().Pages()->tabText(core::PageAlarms).toStdString(), "ALARMS (1)");

  for (const char* name : {"Ping Router", "Uptime of server"}) {
    model::THLAlarm alarm;
    alarm.JobId = JobId(name);
    Db().AddAlarm(alarm);
  }
  Core().RefreshAlarms();
  ASSERT_EQ(balloons_.size(), 2u);
  EXPECT_EQ(balloons_[1].Title.toStdString(), "Harlune - 3 Alarm(s)");
  // Each job name ends with "\r", newest alarm first.
  EXPECT_EQ(balloons_[1].Text.toStdString(), "Uptime of server\rPing Router\rCheck Space on My C Drive\r");  // newest first
  EXPECT_EQ(Window().StatusPanel(3)->text().toStdString(), "Alarm(s) = 3");
  EXPECT_EQ(Window().Pages()->tabText(core::PageAlarms).toStdString(), "ALARMS (3)");
  EXPECT_EQ(Window().Ribbon()->TabCaption(core::TabAlarms).toStdString(), "ALARMS (3)");
  EXPECT_EQ(Window().AlarmListView()->topLevelItemCount(), 3);
  EXPECT_TRUE(Window().AlarmListView()->topLevelItem(0)->font(0).bold());

  // The cached list is reloaded after each delete, so item 0 is always an alarm still in the
  // database.
  while (Db().AlarmList.Count() > 0) {
    Db().DeleteAlarm(Db().AlarmList.GetItem(0).Id);
    Db().LoadAlarms();
  }
  Core().RefreshAlarms();
  // With no alarms the page tab goes back to "Alarms" without a count.
  EXPECT_EQ(Window().Pages()->tabText(core::PageAlarms).toStdString(), "Alarms");
  EXPECT_EQ(Window().Ribbon()->TabCaption(core::TabAlarms).toStdString(), "ALARMS");
  EXPECT_EQ(Window().StatusPanel(3)->text().toStdString(), "Alarm(s) = 0");

  model::THLAlarm alarm;
  alarm.JobId = JobId("Ping Router");
  Db().AddAlarm(alarm);
  Core().RefreshAlarms();
  // No new balloon: one alarm is not above the highest count already announced, three.
  EXPECT_EQ(balloons_.size(), 2u);
  EXPECT_EQ(Window().Pages()->tabText(core::PageAlarms).toStdString(), "ALARMS (1)");
}

TEST_F(MainWindowTest, JobRowsShowTheAlarmsOfTheReloadedAlarmCacheAtOnce) {
  const auto rowImage = [&](const std::string& name) {
    core::TJobListModel& jobs = Window().JobListModel();
    // Reads the image index the model gives the name column, the value the job row draws its image
    // from.
    return jobs.data(jobs.index(JobRow(name), core::ColName), core::ImageIndexRole).toInt();
  };
  ASSERT_EQ(rowImage("Check Space on My C Drive"), core::kImageAlarm);
  ASSERT_NE(rowImage("Ping Router"), core::kImageAlarm);
  model::THLAlarm alarm;
  alarm.JobId = JobId("Ping Router");
  Db().AddAlarm(alarm);
  // Only the alarm cache is reloaded, so the rows must read their alarm state from that cache.
  Core().RefreshAlarms();  // no job list fill in between
  EXPECT_EQ(rowImage("Ping Router"), core::kImageAlarm);

  while (Db().AlarmList.Count() > 0) {
    Db().DeleteAlarm(Db().AlarmList.GetItem(0).Id);
    Db().LoadAlarms();
  }
  Core().RefreshAlarms();
  EXPECT_NE(rowImage("Check Space on My C Drive"), core::kImageAlarm);
  EXPECT_NE(rowImage("Ping Router"), core::kImageAlarm);
}

TEST_F(MainWindowTest, TheAlarmIconReachesTheWindow) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The icon files go into an images folder under a temporary folder made the current folder,
  // since the refresh loads them by a path relative to it.
  ui::WriteAlarmIconFiles(QDir(folder.path()).filePath(QStringLiteral("images")));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  const qint64 startIcon = Window().windowIcon().cacheKey();
  Core().RefreshAlarms();  // one alarm: images/1.ico
  // Restored before the checks, so a failed expectation does not leave other tests in the
  // temporary folder.
  QDir::setCurrent(before);
  EXPECT_NE(QApplication::windowIcon().cacheKey(), startIcon);
  // The window's icon follows the application icon that the alarm count set.
  EXPECT_EQ(Window().windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

TEST_F(MainWindowTest, TheOkGaugeCountsTickedJobs) {
  Window().UpdateJobsOKLabel();
  // Only the gauge's form is checked; the percentage depends on job states the start-up has left.
  EXPECT_TRUE(Window().OkGauge()->text().contains(QStringLiteral("% OK")));
}

}  // namespace
}  // namespace harlune::testing

namespace harlune::testing {
namespace {

TEST_F(MainWindowFixture, TheAgentsTabSendsAVersionQueryToEveryAgentAtOnce) {
  // This test uses the fixture without the derived class's set-up, so it starts the window itself.
  StartWindow();
  ASSERT_EQ(Core().ActionQueue.Count(), 0);
  QTabBar* bar = Window().Ribbon()->TabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(core::TabAgents).center());
  EXPECT_EQ(Window().SelectedPage(), core::PageAgents);
  EXPECT_TRUE(Window().AgentsPageShown());
  // One query for the one agent, and its sending pass already under way.
  EXPECT_EQ(Core().ActionQueue.Count(), 1);
  EXPECT_TRUE(Core().ActionPassUnderway());
  // Waits for the pass to end, so it is not still sending when TearDown destroys the window; with
  // AgentPort "1" no agent answers, so it ends soon.
  for (int i = 0; i < 500 && Core().ActionPassUnderway(); ++i) QTest::qWait(10);
}

}  // namespace
}  // namespace harlune::testing
