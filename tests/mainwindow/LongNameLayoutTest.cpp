// A job name of 250 characters without a blank, shown by the chart area when its job or its
// alarm is selected: the window keeps its width, and the labels cut the name with "…" to their
// own width and hold it whole in their tool tips.
#include <QFontMetrics>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTreeWidget>

#include "console/model/DateTime.h"
#include "console/ui/FittedLabel.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {
namespace {

const std::string kChartedName(250, 'C');   // has results: its chart's legend names it
const std::string kNoResultsName(250, 'N');  // none: the no-results text names it

class LongNameLayoutTest : public MainWindowFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    auto db = console_->NewInterface();
    db->Connect();
    for (const std::string& name : {kChartedName, kNoResultsName}) {
      model::THLJob job;
      job.Name = name;
      job.JobType = 10;
      job.Selected = true;
      job.Agent = "CONSOLEPC";
      db->AddJob(job);
    }
    db->LoadJobs();
    const int32_t charted = db->GetJobIdByName(kChartedName);
    ASSERT_GT(charted, 0);
    for (int i = 0; i < 5; ++i) {
      model::THLResult result;
      result.JobId = charted;
      result.JobType = 10;
      result.LastRunTime = model::Now() - i / 10.0;
      result.DaysUptime = i;
      ASSERT_TRUE(db->AddResult(result));
    }
    for (const std::string& name : {kChartedName, kNoResultsName}) {
      model::THLAlarm alarm;
      alarm.JobId = db->GetJobIdByName(name);
      alarm.Info = "Uptime too long";
      db->AddAlarm(alarm);
    }
    StartWindow();
    Window().resize(GetParam(), 860);
    QTest::qWait(50);
    ASSERT_EQ(Window().width(), GetParam());
  }

  // The window is as wide as it was, and each line the label shows fits in it.
  void ExpectFitted(const ui::TFittedLabel& label, const std::string& name) {
    QCoreApplication::processEvents();
    EXPECT_EQ(Window().width(), GetParam());
    EXPECT_LE(Window().minimumSizeHint().width(), GetParam());
    ASSERT_TRUE(label.isVisible());
    EXPECT_LE(label.width(), GetParam());
    EXPECT_TRUE(label.WholeText().contains(QString::fromStdString(name)));
    EXPECT_EQ(label.toolTip(), label.WholeText());
    QString shown = label.textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label.text()).toPlainText()
                                                       : label.text();
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << "the name is cut with a mark";
    EXPECT_FALSE(shown.contains(QString::fromStdString(name)));
    for (const QString& line : shown.split(QLatin1Char('\n'))) {
      EXPECT_LE(label.fontMetrics().horizontalAdvance(line), label.contentsRect().width()) << line.toStdString();
    }
    if (label.textFormat() == Qt::RichText) {
      // As the label lays rich text out: in a document of its font, margins and all.
      QTextDocument document;
      document.setDefaultFont(label.font());
      document.setHtml(label.text());
      EXPECT_LE(document.idealWidth(), label.contentsRect().width());
    }
  }

  void SelectAlarmOf(const std::string& name) {
    Window().ShowPageMode(core::PageAlarms);
    QTreeWidget* alarms = Window().AlarmListView();
    QTreeWidgetItem* found = nullptr;
    for (int row = 0; row < alarms->topLevelItemCount(); ++row) {
      if (alarms->topLevelItem(row)->text(1).toStdString() == name) found = alarms->topLevelItem(row);
    }
    ASSERT_NE(found, nullptr);
    Window().SelectJob(JobId("Ping Router"));  // first another job, so the alarm's drawing is a new one
    WaitForCharts();
    alarms->setCurrentItem(found);
    WaitForCharts();
    ASSERT_EQ(Core().SelectedAlarmId, found->data(0, Qt::UserRole + 1).toInt());
  }
};

TEST_P(LongNameLayoutTest, TheNoResultsTextCutsTheNameAndKeepsTheWindowsWidth) {
  Window().ShowPageMode(core::PageJobs);
  Window().SelectJob(JobId(kNoResultsName));
  WaitForCharts();
  ASSERT_EQ(Window().Charts()->currentWidget(), Window().Charts()->NoResultsLabel());
  ExpectFitted(*Window().Charts()->NoResultsLabel(), kNoResultsName);
  SelectAlarmOf(kNoResultsName);
  ExpectFitted(*Window().Charts()->NoResultsLabel(), kNoResultsName);
}

TEST_P(LongNameLayoutTest, TheLegendCutsTheNameAndKeepsTheWindowsWidth) {
  Window().ShowPageMode(core::PageJobs);
  Window().SelectJob(JobId(kChartedName));
  WaitForCharts();
  ui::TResultChartPane* pane = Window().Charts()->Pane(core::ChartPageUptime);
  ASSERT_EQ(Window().Charts()->currentWidget(), pane);
  ExpectFitted(*pane->Legend(), kChartedName);
  SelectAlarmOf(kChartedName);
  ExpectFitted(*pane->Legend(), kChartedName);
}

INSTANTIATE_TEST_SUITE_P(Widths, LongNameLayoutTest, ::testing::Values(798, 1400));

}  // namespace
}  // namespace harlune::testing
