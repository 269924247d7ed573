// What the window shows as its user sees it: the log's images, the main menu, the filter tool
// bar, the status bar under a hint, the chart pane's share of the window, selections that follow
// deleted rows and refills, and charts of many results.
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>

#include "console/core/LogList.h"
#include "console/ui/ImageList.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {
namespace {

using A = core::TMainAction;

// Starts the fixture's window on the jobs page and checks what its user sees: the log's images,
// the menus and tool bars, the status bar, the chart pane's height, which actions stay enabled
// after rows are deleted or refilled, and the charts drawn from many results. Icons are compared
// by their images drawn at 16 by 16 pixels, so two icons count as the same when they look the
// same. Actions are looked up by their TMainAction value in the window's action list. Results are
// added straight to the core's database interface and charts are awaited through WaitForCharts,
// since the loader draws on its own thread.
class MainWindowViewsTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    StartWindow();
    Window().ShowPageMode(core::PageJobs);
  }

  bool Enabled(A action) { return Window().Actions().Action(action)->isEnabled(); }

  static QImage IconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }
};

TEST_F(MainWindowViewsTest, EveryLogLineShowsTheImageOfItsKind) {
  core::TLogList& log = Core().LogList();
  const struct {
    const char* Name;
    int Kind;
    bool Success;
    int Image;
  } lines[] = {{"sent", 0, true, 17}, {"answered OK", 1, true, 36}, {"answered failed", 1, false, 37}, {"skipped", 2, true, 19}};
  // The log may already hold lines from the start-up, so the new lines are counted from its
  // current end.
  const int first = log.Count();
  for (const auto& line : lines) log.AddJobLogEntry(line.Kind, 1, line.Success, line.Name);
  // A fifth line without a job, checked at first + 4 below.
  log.AddLogEntry(0, "agent action sent");

  QAbstractItemModel* shown = Window().LogListView()->model();  // what the view draws from
  const ui::TImageList images(16);
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(lines[i].Name);
    const int row = first + static_cast<int>(i);
    // The time column's image shows the kind and outcome of the line, e.g. a failed answer, kind 1
    // with no success, image 37.
    const QVariant image = shown->data(shown->index(row, core::TLogList::TimeColumn), Qt::DecorationRole);
    ASSERT_TRUE(image.canConvert<QIcon>());
    EXPECT_EQ(IconImage(image.value<QIcon>()), IconImage(images.Icon(lines[i].Image)));
    const QVariant typeImage = shown->data(shown->index(row, core::TLogList::DetailsColumn), Qt::DecorationRole);
    EXPECT_EQ(IconImage(typeImage.value<QIcon>()), IconImage(images.Icon(22)));  // the ping job's type
  }
  // The four kinds look different.
  for (std::size_t a = 0; a < std::size(lines); ++a)
    for (std::size_t b = a + 1; b < std::size(lines); ++b)
      EXPECT_NE(IconImage(images.Icon(lines[a].Image)), IconImage(images.Icon(lines[b].Image)));
  const QVariant general = shown->data(shown->index(first + 4, core::TLogList::DetailsColumn), Qt::DecorationRole);
  EXPECT_EQ(IconImage(general.value<QIcon>()), IconImage(images.Icon(core::kGeneralSubItemImage)));
}

TEST_F(MainWindowViewsTest, TheMainMenuOffersFileToolsAndHelp) {
  QStringList menus;
  QStringList items;
  for (QAction* menu : Window().MainMenu()->actions()) {
    menus << menu->text();
    // Items are named "menu/item", so one list checks both the items and the menu each is under.
    for (QAction* item : menu->menu()->actions()) items << menu->text() + "/" + item->text();
  }
  EXPECT_EQ(menus, (QStringList{"File", "Tools", "Help"}));
  EXPECT_EQ(items, (QStringList{"File/Exit", "Tools/Settings", "Help/Help", "Help/Follow us on Facebook",
                                "Help/Follow us on Twitter", "Help/About"}));
  EXPECT_TRUE(Window().MainMenu()->isVisible());
}

TEST_F(MainWindowViewsTest, AllFilterButtonsAndRangeButtonsAreInReach) {
  QToolBar* filters = Window().FilterToolBar();
  for (QAction* action : filters->actions()) {
    if (action->isSeparator()) continue;
    SCOPED_TRACE(action->text().toStdString());
    QWidget* button = filters->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    // A button left in the bar's extension menu is hidden; every filter button must show.
    EXPECT_TRUE(button->isVisible());  // not behind the bar's extension arrow
    EXPECT_FALSE(action->icon().isNull());
  }
  // Narrowed to 700 pixels, every range button from 1 to 180 days must still be visible.
  Window().resize(700, 600);
  QTest::qWait(50);
  for (int32_t days : {1, 2, 3, 7, 14, 30, 60, 90, 180}) {
    QToolButton* button = Window().RangeBar()->Button(days);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible()) << days;
  }
}

TEST_F(MainWindowViewsTest, AHintLeavesTheStatusPanelsAndTheGauge) {
  QAction* clear = Window().Actions().Action(A::ClearAlarm);
  // Falls back to a fixed text when the action has no status tip, so the event always carries a
  // hint.
  QStatusTipEvent tip(clear->statusTip().isEmpty() ? QStringLiteral("Clear Alarm") : clear->statusTip());
  QApplication::sendEvent(&Window(), &tip);
  // The hint must not become the status bar's message, which would cover the panels and the gauge.
  EXPECT_TRUE(Window().statusBar()->currentMessage().isEmpty());
  EXPECT_TRUE(Window().OkGauge()->isVisible());
  for (int32_t panel = 0; panel < 4; ++panel) EXPECT_TRUE(Window().StatusPanel(panel)->isVisible()) << panel;
}

TEST_F(MainWindowViewsTest, TheChartPaneTakesItsShareOfATallerWindow) {
  QWidget* charts = Window().Charts();
  Window().resize(1000, 600);
  QTest::qWait(50);
  const int before = charts->height();
  EXPECT_GE(before, 200);
  Window().resize(1000, 1000);
  QTest::qWait(50);
  // The window grows by 400 pixels; at least 150 of them must go to the charts.
  EXPECT_GE(charts->height() - before, 150);  // the lists do not take all 400 pixels
}

TEST_F(MainWindowViewsTest, ADeletedJobLeavesNoActionOnIt) {
  const int32_t jobId = JobId("Ping Router");
  Window().SelectJob(jobId);
  // With the job selected, all five job actions are enabled before the delete.
  for (A action : {A::EditJob, A::CopyJob, A::DeleteJob, A::RunJobNow, A::AddAlarmRule}) ASSERT_TRUE(Enabled(action));
  Db().DeleteJob(jobId);
  Core().RefreshJobs();
  // The refresh finds the selected job gone and drops the selection.
  EXPECT_EQ(Core().SelectedJobId, core::kNoSelection);
  for (A action : {A::EditJob, A::CopyJob, A::DeleteJob, A::RunJobNow, A::AddAlarmRule})
    EXPECT_FALSE(Enabled(action)) << static_cast<int>(action);
  // A trigger that slips through (a shortcut, a stale menu) finds the action disabled and stores nothing.
  const int32_t rules = Db().AlarmRuleList.Count();
  // Enabled by hand and triggered, so the action's handler runs with no job selected.
  Window().Actions().Action(A::AddAlarmRule)->setEnabled(true);
  Window().Actions().Action(A::AddAlarmRule)->trigger();
  // Reloaded before counting, so a rule stored by the trigger would be counted.
  Core().RefreshAlarmRules();
  EXPECT_EQ(Db().AlarmRuleList.Count(), rules);
}

TEST_F(MainWindowViewsTest, ARefilledRuleListKeepsItsHighlightOrForgetsTheRule) {
  Window().ShowPageMode(core::PageAlarmRules);
  QTreeWidget* rules = Window().AlarmRuleListView();
  rules->setCurrentItem(rules->topLevelItem(0));
  const int32_t ruleId = Core().SelectedAlarmRuleId;
  ASSERT_NE(ruleId, core::kNoSelection);
  ASSERT_TRUE(Enabled(A::EditAlarmRule));

  Core().RefreshAlarmRules();  // as the refresh tick does
  ASSERT_EQ(rules->selectedItems().size(), 1);
  // The refill selects the row whose stored id, kept at UserRole + 1, matches the remembered rule.
  EXPECT_EQ(rules->selectedItems().front()->data(0, Qt::UserRole + 1).toInt(), ruleId);
  EXPECT_TRUE(Enabled(A::EditAlarmRule));
  EXPECT_TRUE(Enabled(A::DeleteAlarmRule));

  Db().DeleteAlarmRule(ruleId);
  Core().RefreshAlarmRules();
  // Once the rule is gone from the database, the refill clears both the remembered id and its
  // actions.
  EXPECT_EQ(Core().SelectedAlarmRuleId, core::kNoSelection);
  EXPECT_FALSE(Enabled(A::EditAlarmRule));
  EXPECT_FALSE(Enabled(A::DeleteAlarmRule));
}

TEST_F(MainWindowViewsTest, AChartOfManyResultsDrawsAboutOnePointAPixel) {
  const int32_t jobId = JobId("Uptime of server");
  const model::TDateTime now = model::Now();
  constexpr int kResults = 3000;
  for (int i = 0; i < kResults; ++i) {
    model::THLResult result;
    result.JobId = jobId;
    result.JobType = 10;
    // 3000 results, 1/2000 of a day apart, ending just before now: about one and a half days,
    // inside the default range.
    result.LastRunTime = now - (kResults - i) / 2000.0;
    result.DaysUptime = i == 1234 ? 90 : 1;  // one spike
    ASSERT_TRUE(Db().AddResult(result));
  }
  Window().resize(900, 700);
  QTest::qWait(50);
  Window().SelectJob(jobId);
  WaitForCharts();
  QChartView* view = Window().Charts()->ChartView(core::ChartPageUptime);
  ASSERT_EQ(Window().Charts()->currentWidget(), Window().Charts()->Pane(core::ChartPageUptime));
  auto* series = qobject_cast<QLineSeries*>(view->chart()->series().value(0));
  ASSERT_NE(series, nullptr);
  // At most one point per pixel of plot width, yet at least 10, so the reduction neither draws
  // every result nor collapses the series.
  EXPECT_LE(series->count(), Window().Charts()->PlotWidth());
  EXPECT_GE(series->count(), 10);
  qreal highest = 0;
  for (const QPointF& point : series->points()) highest = std::max(highest, point.y());
  // The reduction keeps a point's peak: the one result of 90 days at index 1234 is still drawn.
  EXPECT_EQ(highest, 90.0);  // the spike is drawn

  // A new answer of the job is added to what the loader keeps and drawn without a reload.
  model::THLResult newest;
  newest.JobId = jobId;
  newest.JobType = 10;
  newest.LastRunTime = now;
  newest.DaysUptime = 120;
  Window().ResultStored(newest);  // not stored in the database: only the kept results can show it
  // A redraw of the same job, which must pick up the result kept by ResultStored.
  Window().DrawResultsGraphs(jobId);
  WaitForCharts();
  series = qobject_cast<QLineSeries*>(view->chart()->series().value(0));
  ASSERT_NE(series, nullptr);
  // The kept result is the newest, so it is the series' last point.
  EXPECT_EQ(series->points().back().y(), 120.0);
}

TEST_F(MainWindowViewsTest, ADrawingOfAnOlderRequestIsNeverShownAfterANewerOne) {
  const int32_t jobId = JobId("Uptime of server");
  const model::TDateTime now = model::Now();
  for (int i = 0; i < 5; ++i) {
    model::THLResult result;
    result.JobId = jobId;
    result.JobType = 10;
    result.LastRunTime = now - i / 10.0;
    result.DaysUptime = i;
    ASSERT_TRUE(Db().AddResult(result));
  }
  // Asked for before the selection, so the first drawing uses the 30 day range.
  Window().RangeBar()->Button(30)->click();
  Window().SelectJob(jobId);
  WaitForCharts();
  ui::TResultChartPane* pane = Window().Charts()->Pane(core::ChartPageUptime);
  ASSERT_EQ(Window().Charts()->currentWidget(), pane);
  EXPECT_TRUE(pane->Legend()->WholeText().contains("Over the last 30 day(s)"));
  // Another range asked for: until its drawing comes, nothing of the 30 days is shown.
  Window().RangeBar()->Button(7)->click();
  // Right after the new range is asked for, the old series, legend and point labels are gone,
  // before any new drawing arrives.
  EXPECT_TRUE(pane->View()->chart()->series().isEmpty());
  EXPECT_FALSE(pane->Legend()->WholeText().contains("30 day(s)"));
  EXPECT_TRUE(pane->PointLabels().isEmpty());
  WaitForCharts();
  EXPECT_TRUE(pane->Legend()->WholeText().contains("Over the last 7 day(s)"));
  // A redraw of the same job and range (after an answer) keeps the drawing until the new one comes.
  Window().DrawResultsGraphs(jobId);
  // The same job and range asked again keeps the shown series until the new drawing replaces it.
  EXPECT_FALSE(pane->View()->chart()->series().isEmpty());
  // Waits for the redraw, so it is not under way when TearDown destroys the window.
  WaitForCharts();
}

}  // namespace
}  // namespace harlune::testing
