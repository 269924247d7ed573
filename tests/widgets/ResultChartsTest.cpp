// The chart pages and the range bar: a page of every kind renders into an image without a crash,
// the no-results page carries its text, and the range buttons push one at a time.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>

#include <gtest/gtest.h>

#include "console/core/ChartData.h"
#include "console/ui/OkGaugeWidget.h"
#include "console/ui/ResultCharts.h"

namespace harlune::ui {
namespace {

core::TChartData Plan(int32_t type, int32_t count, model::THLJob& job, model::THLAlarmRule& rule) {
  job.Id = 5;
  job.Name = "Job five";
  job.JobType = type;
  rule.JobId = 5;
  rule.MinDiskSpace = 10;
  rule.MaxCPUUseage = 50;
  model::THLResultList results;
  const model::TDateTime start = model::EncodeDate(2024, 3, 15);
  for (int32_t i = 0; i < count; ++i) {
    auto result = std::make_unique<model::THLResult>();
    result->JobType = type;
    result->LastRunTime = start + i / 24.0;
    result->PingResultType = i % 2;
    result->CPUUseage = 10 * i;
    result->MemoryUseage = 5 * i;
    result->DiskSpaceLeft = 1024 * (10 + i);
    result->DiskSize = 102400;
    results.Add(std::move(result));
  }
  core::TChartInputs inputs;
  inputs.JobId = 5;
  inputs.CachedJob = &job;
  inputs.Rule = &rule;
  inputs.SelectedJobName = job.Name;
  inputs.GraphRange = 3;
  const core::TGraphPlan plan = core::PlanResultCharts(inputs, results);
  EXPECT_EQ(plan.Action, core::TGraphAction::DrawChart);
  return *plan.Chart;
}

// Renders after the chart has laid out its axes; the image must show more than the fill.
QImage Render(QWidget& widget) {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(Qt::black);
  widget.render(&image);
  int drawn = 0;
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) drawn += image.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
  EXPECT_GT(drawn, 100);
  return image;
}

class ResultChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Charts.resize(800, 300);
    Charts.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Charts));
  }
  TResultCharts Charts;
  model::THLJob Job;
  model::THLAlarmRule Rule;
};

TEST_F(ResultChartsTest, EveryChartedTypeRendersOnItsPage) {
  for (int32_t type : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}) {
    SCOPED_TRACE(type);
    const core::TChartData data = Plan(type, 24, Job, Rule);
    Charts.ShowChart(data);
    EXPECT_EQ(Charts.currentIndex(), data.Page);
    QChart* chart = Charts.ChartView(data.Page)->chart();
    ASSERT_EQ(chart->series().size(), 1);
    auto* series = qobject_cast<QLineSeries*>(chart->series().front());
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->count(), 24);
    EXPECT_EQ(series->name().toStdString(), data.SeriesTitle);
    EXPECT_EQ(series->pointConfiguration(0).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
              QColor(data.Points[0].Colour.Red, data.Points[0].Colour.Green, data.Points[0].Colour.Blue));
    const auto vertical = chart->axes(Qt::Vertical);
    ASSERT_EQ(vertical.size(), 1);
    auto* axis = qobject_cast<QValueAxis*>(vertical.front());
    EXPECT_EQ(axis->titleText().toStdString(), data.AxisTitle);
    // The range reaches a little beyond the round ends, so the outermost markers are not cut.
    const double margin = (data.AxisMax - data.AxisMin) / 10;
    EXPECT_LT(axis->min(), data.AxisMin);
    EXPECT_GT(axis->min(), data.AxisMin - margin);
    EXPECT_GT(axis->max(), data.AxisMax);
    EXPECT_LT(axis->max(), data.AxisMax + margin);
    EXPECT_EQ(axis->tickAnchor(), data.AxisMin);
    const QImage image = Render(Charts);
    EXPECT_FALSE(image.isNull());
  }
}

TEST_F(ResultChartsTest, RedrawingReplacesTheSeries) {
  Charts.ShowChart(Plan(8, 5, Job, Rule));
  Charts.ShowChart(Plan(8, 7, Job, Rule));
  QChart* chart = Charts.ChartView(core::ChartPageCPU)->chart();
  ASSERT_EQ(chart->series().size(), 1);
  EXPECT_EQ(qobject_cast<QLineSeries*>(chart->series().front())->count(), 7);
  EXPECT_EQ(chart->axes().size(), 2);
}

TEST_F(ResultChartsTest, DiskPageShowsThePie) {
  Charts.ShowChart(Plan(6, 3, Job, Rule));
  EXPECT_EQ(Charts.currentIndex(), core::ChartPageDiskFree);
  QChart* pie = Charts.PieView()->chart();
  ASSERT_EQ(pie->series().size(), 1);
  auto* series = qobject_cast<QPieSeries*>(pie->series().front());
  ASSERT_EQ(series->count(), 2);
  EXPECT_EQ(series->slices()[0]->label(), "Used 88GB");
  EXPECT_EQ(series->slices()[1]->label(), "Free 12GB");
  EXPECT_EQ(series->slices()[1]->brush().color(), QColor(Qt::white));
  EXPECT_FALSE(Render(Charts).isNull());
}

TEST_F(ResultChartsTest, SinglePointAndNoResults) {
  Charts.ShowChart(Plan(1, 1, Job, Rule));
  EXPECT_FALSE(Render(Charts).isNull());
  EXPECT_EQ(Charts.NoResultsLabel()->text().toStdString(), core::kNoResultsDesignText);
  Charts.ShowNoResults(QString::fromStdString(core::NoResultsText("Job five")));
  EXPECT_EQ(Charts.currentIndex(), core::ChartPageNoResults);
  EXPECT_TRUE(Charts.NoResultsLabel()->text().startsWith("There are no results to display for Job \"Job five\"\n\n"));
  EXPECT_FALSE(Render(Charts).isNull());
}

TEST(GraphRangeBar, OneButtonPushedAtATime) {
  TGraphRangeBar bar;
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  std::vector<int32_t> clicked;
  QObject::connect(&bar, &TGraphRangeBar::RangeClicked, [&](int32_t days) { clicked.push_back(days); });
  bar.SetGraphRangeButtons(30);
  EXPECT_EQ(bar.PushedDays(), 30);
  QToolButton* week = bar.Button(7);
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(week->text(), "1 Week");
  QTest::mouseClick(week, Qt::LeftButton);
  EXPECT_EQ(clicked, std::vector<int32_t>{7});
  EXPECT_EQ(bar.PushedDays(), 7);
  EXPECT_FALSE(bar.Button(30)->isChecked());
  QTest::mouseClick(week, Qt::LeftButton);  // the pushed button clicked again stays pushed
  EXPECT_EQ(bar.PushedDays(), 7);
  EXPECT_EQ(clicked.size(), 2u);
  bar.SetGraphRangeButtons(5);  // a stored range of no button: all released
  EXPECT_EQ(bar.PushedDays(), 0);
  EXPECT_EQ(bar.toolTip(), "Click on buttons to display graph history");
  for (int32_t days : {1, 2, 3, 7, 14, 30, 60, 90, 180}) {
    ASSERT_NE(bar.Button(days), nullptr) << days;
    EXPECT_EQ(bar.Button(days)->toolTip(), "Click on buttons to display graph history") << days;  // the bar's hint
  }
}

TEST(OkGaugeLabel, TextAndColour) {
  TOkGaugeLabel gauge;
  EXPECT_EQ(gauge.text(), "100% OK");
  EXPECT_TRUE(gauge.font().bold());
  EXPECT_EQ(gauge.TextColour(), QColor(93, 200, 96));
  gauge.SetPercentage(99.9);
  EXPECT_EQ(gauge.TextColour(), QColor(245, 187, 75));
  gauge.SetPercentage(75.0);
  EXPECT_EQ(gauge.TextColour(), QColor(250, 107, 137));
  EXPECT_TRUE(gauge.text().endsWith("% OK"));
  EXPECT_TRUE(gauge.text().startsWith("75"));
}

}  // namespace
}  // namespace harlune::ui
