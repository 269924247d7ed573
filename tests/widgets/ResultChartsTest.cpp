// The chart pages and the range bar: a page of every kind renders into an image without a crash,
// the no-results page carries its text, and the range buttons push one at a time.
#include <QApplication>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QScatterSeries>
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
    result->DaysUptime = i / 4;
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

// The line series of a drawing (a yes/no chart draws its bands under it).
QLineSeries* LineOf(QChart* chart) {
  for (QAbstractSeries* series : chart->series())
    if (series->type() == QAbstractSeries::SeriesTypeLine) return static_cast<QLineSeries*>(series);
  return nullptr;
}

TEST_F(ResultChartsTest, EveryChartedTypeRendersOnItsPage) {
  for (int32_t type : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}) {
    SCOPED_TRACE(type);
    const core::TChartData data = Plan(type, 24, Job, Rule);
    Charts.ShowChart(data);
    EXPECT_EQ(Charts.currentIndex(), data.Page);
    const QImage image = Render(Charts);  // laid out as it is first painted
    EXPECT_FALSE(image.isNull());
    QChart* chart = Charts.ChartView(data.Page)->chart();
    ASSERT_EQ(chart->series().size(), data.YesNo ? 3 : 1);
    QLineSeries* series = LineOf(chart);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->count(), 24);
    EXPECT_EQ(series->name().toStdString(), data.SeriesTitle);
    EXPECT_EQ(series->pointConfiguration(0).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
              QColor(data.Points[0].Colour.Red, data.Points[0].Colour.Green, data.Points[0].Colour.Blue));
    const auto vertical = chart->axes(Qt::Vertical);
    ASSERT_EQ(vertical.size(), 1);
    auto* axis = qobject_cast<QValueAxis*>(vertical.front());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(Charts.Pane(data.Page)->ValueTitle()->toPlainText().replace('\n', ' ').toStdString(), data.AxisTitle);
    // The range reaches a little beyond the round scale that holds the values, so no marker is cut.
    double lowest = data.Points[0].Y;
    double highest = lowest;
    for (const core::TChartPoint& point : data.Points) {
      lowest = std::min(lowest, point.Y);
      highest = std::max(highest, point.Y);
    }
    // (A fixed axis holds its range whatever the values.)
    if (data.FixedAxis) {
      lowest = data.AxisMin;
      highest = data.AxisMax;
    }
    const double margin = (axis->max() - axis->min()) / 4;
    EXPECT_LT(axis->min(), lowest);
    EXPECT_GT(axis->min(), axis->tickAnchor() - margin);  // a little beyond the round start
    EXPECT_GT(axis->max(), highest);
    EXPECT_LE(axis->tickAnchor(), lowest);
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
  // The labels are in the legend below the pie, whole at any width of its pane.
  EXPECT_FALSE(series->slices()[0]->isLabelVisible());
  EXPECT_TRUE(Charts.PieLegend()->text().contains("Used 88GB"));
  EXPECT_TRUE(Charts.PieLegend()->text().contains("Free 12GB"));
  EXPECT_FALSE(Render(Charts).isNull());
}

TEST_F(ResultChartsTest, SinglePointAndNoResults) {
  Charts.ShowChart(Plan(1, 1, Job, Rule));
  EXPECT_FALSE(Render(Charts).isNull());
  EXPECT_EQ(Charts.NoResultsLabel()->WholeText().toStdString(), core::kNoResultsDesignText);
  Charts.ShowNoResults(QString::fromStdString(core::NoResultsText("Job five")));
  EXPECT_EQ(Charts.currentIndex(), core::ChartPageNoResults);
  EXPECT_TRUE(Charts.NoResultsLabel()->WholeText().startsWith("There are no results to display for Job \"Job five\"\n\n"));
  EXPECT_FALSE(Render(Charts).isNull());
}

// Every text of a drawn chart can be read whole in the room its pane has now: value labels no
// closer than their height, the axis title in lines no longer than the plot is high, time labels
// no closer than they are wide, the legend with room for all its lines, and every point label
// inside the plot and clear of its marker.
void ExpectReadable(TResultChartPane& pane, const core::TChartData& data) {
  QChart* chart = pane.View()->chart();
  const QRectF plot = chart->plotArea();
  ASSERT_GT(plot.width(), 0);
  auto* values = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  ASSERT_NE(values, nullptr);
  const QFontMetricsF valueMetrics(values->labelsFont());
  EXPECT_GE(values->tickInterval() / (values->max() - values->min()) * plot.height(), valueMetrics.height());
  // The title is whole, its lines of more than one word no longer than the plot is high, and it
  // stands left of the value labels, inside the chart.
  const QGraphicsTextItem* title = pane.ValueTitle();
  EXPECT_EQ(title->toPlainText().replace('\n', ' ').toStdString(), data.AxisTitle);
  const QFontMetricsF titleMetrics(title->font());
  for (const QString& line : title->toPlainText().split('\n'))
    if (line.contains(' ')) {
      EXPECT_LE(titleMetrics.horizontalAdvance(line), plot.height()) << line.toStdString();
    }
  const QRectF titleBox = title->mapRectToParent(title->boundingRect());
  EXPECT_GE(titleBox.left(), 0);
  EXPECT_LE(titleBox.right(), plot.left());
  EXPECT_GE(titleBox.top(), 0);
  EXPECT_LE(titleBox.bottom(), chart->size().height());
  // No text the chart draws is cut short.
  for (const QGraphicsItem* item : chart->scene()->items()) {
    const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
    if (text != nullptr && text->isVisible()) {
      EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("..."))) << text->toPlainText().toStdString();
    }
  }
  auto* times = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(times, nullptr);
  const QStringList labels = times->categoriesLabels();
  EXPECT_GE(labels.size(), 1);
  const qreal pixelsPerMs = plot.width() / (times->max() - times->min());
  const QFontMetricsF timeMetrics(times->labelsFont());
  for (qsizetype i = 0; i < labels.size(); ++i) {
    const qreal at = (times->endValue(labels[i]) - times->min()) * pixelsPerMs;
    qreal widest = 0;
    for (const QString& line : labels[i].split("<br>")) widest = std::max(widest, timeMetrics.horizontalAdvance(line));
    EXPECT_GE(at - widest / 2, -8.0) << labels[i].toStdString();
    EXPECT_LE(at + widest / 2, plot.width() + 8.0) << labels[i].toStdString();
    if (i > 0) {
      EXPECT_GE((times->endValue(labels[i]) - times->endValue(labels[i - 1])) * pixelsPerMs, widest);
    }
  }
  TFittedLabel* legend = pane.Legend();
  EXPECT_EQ(legend->WholeText(), QString::fromStdString(data.SeriesTitle));
  EXPECT_GE(legend->height(), legend->heightForWidth(legend->width()));
  const QList<QGraphicsSimpleTextItem*>& pointLabels = pane.PointLabels();
  std::size_t labelled = 0;
  for (const core::TChartPoint& point : data.Points) labelled += point.Label.empty() ? 0 : 1;
  ASSERT_EQ(static_cast<std::size_t>(pointLabels.size()), labelled);
  // Each label inside the plot, clear of its own marker; every marker inside the plot too.
  QLineSeries* line = LineOf(chart);
  ASSERT_NE(line, nullptr);
  const qreal half = line->markerSize() / 2;
  const QRectF inside = plot.adjusted(-0.5, -0.5, 0.5, 0.5);
  qsizetype at = 0;
  QList<QRectF> shown;
  for (std::size_t i = 0; i < data.Points.size(); ++i) {
    const QPointF p = chart->mapToPosition(line->points()[static_cast<qsizetype>(i)], line);
    const QRectF marker(p.x() - half, p.y() - half, 2 * half, 2 * half);
    EXPECT_TRUE(inside.contains(marker)) << i;
    if (data.Points[i].Label.empty()) continue;
    QGraphicsSimpleTextItem* label = pointLabels[at++];
    EXPECT_EQ(label->text().toStdString(), data.Points[i].Label);
    if (!label->isVisible()) continue;
    const QRectF box = label->mapRectToParent(label->boundingRect());
    EXPECT_TRUE(inside.contains(box)) << data.Points[i].Label;
    EXPECT_FALSE(box.intersects(marker.adjusted(0.5, 0.5, -0.5, -0.5))) << data.Points[i].Label;
    // No two shown labels run together.
    for (const QRectF& other : shown) EXPECT_FALSE(box.intersects(other)) << data.Points[i].Label;
    shown << box;
  }
  // The newest point always shows its value.
  if (!pointLabels.isEmpty()) {
    EXPECT_TRUE(pointLabels.back()->isVisible());
  }
}

struct SizeCase {
  const char* Name;
  QSize Size;
};

// The chart pane of the window at its default size from the settings, at 700 pixels and at 1280.
const SizeCase kPaneSizes[] = {
    {"default window", QSize(470, 190)}, {"700 pixels", QSize(560, 330)}, {"1280 pixels", QSize(1100, 400)}};

TEST_F(ResultChartsTest, EveryTextIsWholeAtEverySize) {
  for (const SizeCase& size : kPaneSizes) {
    for (int32_t type : {1, 4, 6, 8, 9, 10}) {
     for (int32_t count : {8, 12}) {
      SCOPED_TRACE(std::string(size.Name) + ", type " + std::to_string(type) + ", " + std::to_string(count) + " points");
      Charts.resize(size.Size);
      const core::TChartData data = Plan(type, count, Job, Rule);
      Charts.ShowChart(data);
      Render(Charts);
      ExpectReadable(*Charts.Pane(data.Page), data);
     }
    }
  }
}

TEST_F(ResultChartsTest, ResizingLaysTheTextsOutAgain) {
  Charts.resize(kPaneSizes[2].Size);
  const core::TChartData data = Plan(8, 48, Job, Rule);
  Charts.ShowChart(data);
  Render(Charts);
  TResultChartPane& pane = *Charts.Pane(data.Page);
  auto* times = qobject_cast<QCategoryAxis*>(pane.View()->chart()->axes(Qt::Horizontal).value(0));
  const qsizetype wide = times->categoriesLabels().size();
  for (const SizeCase& size : {kPaneSizes[1], kPaneSizes[0], kPaneSizes[2]}) {
    SCOPED_TRACE(size.Name);
    Charts.resize(size.Size);  // no new drawing
    Render(Charts);
    ExpectReadable(pane, data);
  }
  Charts.resize(kPaneSizes[0].Size);
  Render(Charts);
  EXPECT_LT(times->categoriesLabels().size(), wide);
}

TEST_F(ResultChartsTest, YesNoChartsShowRunsAsBandsInTheirColours) {
  const core::TChartData data = Plan(1, 300, Job, Rule);
  Charts.ShowChart(data);
  Render(Charts);
  QChart* chart = Charts.ChartView(data.Page)->chart();
  QList<QColor> bands;
  for (QAbstractSeries* series : chart->series())
    if (series->type() == QAbstractSeries::SeriesTypeArea) bands << static_cast<QAreaSeries*>(series)->brush().color();
  EXPECT_EQ(bands, (QList<QColor>{QColor(93, 200, 96), QColor(250, 107, 137)}));
  // No line through values between the answers.
  EXPECT_EQ(LineOf(chart)->pen().style(), Qt::NoPen);
  // Too many for a marker each: the failures keep theirs, in the failure colour.
  QScatterSeries* marks = nullptr;
  for (QAbstractSeries* series : chart->series())
    if (series->type() == QAbstractSeries::SeriesTypeScatter) marks = static_cast<QScatterSeries*>(series);
  ASSERT_NE(marks, nullptr);
  std::size_t failures = 0;
  for (const core::TChartPoint& point : data.Points) failures += point.Y == 0.0 ? 1 : 0;
  ASSERT_EQ(static_cast<std::size_t>(marks->count()), failures);
  for (int i = 0; i < marks->count(); ++i) {
    EXPECT_EQ(marks->points()[i].y(), 0.0);
    EXPECT_EQ(marks->pointConfiguration(i).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
              QColor(250, 107, 137));
  }
  // The value axis shows its two answers only.
  auto* values = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  EXPECT_EQ(values->tickInterval(), 1.0);
}

TEST_F(ResultChartsTest, AnotherJobOrRangeTakesTheDrawingAwayUntilItsOwnComes) {
  Charts.ExpectDrawing(5, 3);
  const core::TChartData data = Plan(6, 3, Job, Rule);
  Charts.ShowChart(data);
  TResultChartPane& pane = *Charts.Pane(data.Page);
  Charts.ExpectDrawing(5, 3);  // a redraw of the same: the drawing stays until the new one comes
  EXPECT_FALSE(pane.View()->chart()->series().isEmpty());
  EXPECT_FALSE(pane.Legend()->text().isEmpty());
  Charts.ExpectDrawing(5, 7);
  EXPECT_TRUE(pane.View()->chart()->series().isEmpty());
  EXPECT_TRUE(pane.Legend()->text().isEmpty());
  EXPECT_TRUE(pane.PointLabels().isEmpty());
  EXPECT_TRUE(Charts.PieView()->chart()->series().isEmpty());
  EXPECT_TRUE(Charts.PieLegend()->text().isEmpty());
  EXPECT_TRUE(pane.ValueTitle()->toPlainText().isEmpty());
  Charts.ShowChart(data);  // its own drawing brings its title back
  EXPECT_EQ(pane.ValueTitle()->toPlainText().replace('\n', ' ').toStdString(), data.AxisTitle);
  Charts.ExpectDrawing(6, 7);  // another job
  EXPECT_TRUE(pane.View()->chart()->series().isEmpty());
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


// A drawing laid out for its plot settles: laying it out again must not change the plot, or the
// chart would lay itself out over and over while the window is idle.
TEST_F(ResultChartsTest, ADrawnChartSettles) {
  for (const SizeCase& size : kPaneSizes) {
    for (int32_t type : {1, 6, 9, 10}) {
      SCOPED_TRACE(std::string(size.Name) + ", type " + std::to_string(type));
      Charts.resize(size.Size);
      const core::TChartData data = Plan(type, 24, Job, Rule);
      Charts.ShowChart(data);
      for (int i = 0; i < 5; ++i) Render(Charts);
      int changes = 0;
      const QMetaObject::Connection counting = QObject::connect(
          Charts.ChartView(data.Page)->chart(), &QChart::plotAreaChanged, [&changes] { ++changes; });
      for (int i = 0; i < 5; ++i) Render(Charts);
      QObject::disconnect(counting);
      EXPECT_EQ(changes, 0);
    }
  }
}

}  // namespace
}  // namespace harlune::ui
