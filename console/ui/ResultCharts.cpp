#include "console/ui/ResultCharts.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHash>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplitter>
#include <QToolButton>
#include <QValueAxis>

#include <chrono>

#include "console/model/DateTime.h"
#include "console/ui/ImageList.h"

namespace harlune::ui {

namespace {

QColor ToQColor(core::TRgb colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

qint64 ToMSecsSinceEpoch(model::TDateTime value) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(model::ToTimePoint(value).time_since_epoch()).count();
}

QChartView* MakeChartView(QWidget* parent) {
  auto* chart = new QChart;
  chart->setBackgroundBrush(Qt::white);
  chart->setBackgroundPen(QPen(ToQColor(core::kSilverColour)));
  chart->legend()->setAlignment(Qt::AlignBottom);
  auto* view = new QChartView(chart, parent);  // the view owns the chart
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

// The date-time axis of a drawing; the one of the drawing before is taken away (the chart drops
// its drawing when the event loop next runs).
QDateTimeAxis* NewTimeAxis(QChart* chart) {
  for (QAbstractAxis* old : chart->axes(Qt::Horizontal)) {
    chart->removeAxis(old);
    old->deleteLater();
  }
  auto* xAxis = new QDateTimeAxis;
  xAxis->setFormat(QString::fromLatin1(kChartAxisFormat));
  xAxis->setGridLineColor(ToQColor(core::kSilverColour));
  chart->addAxis(xAxis, Qt::AlignBottom);
  return xAxis;
}

// A line chart keeps its value axis for good; each drawing gives it a new range.
void AddValueAxis(QChart* chart) {
  auto* yAxis = new QValueAxis;
  QFont titleFont = yAxis->titleFont();
  titleFont.setBold(true);
  yAxis->setTitleFont(titleFont);
  yAxis->setGridLineColor(ToQColor(core::kSilverColour));
  chart->addAxis(yAxis, Qt::AlignLeft);
}

}  // namespace

TResultCharts::TResultCharts(QWidget* parent) : QStackedWidget(parent) {
  for (int32_t page = 0; page < core::ChartPageCount; ++page) {
    if (page == core::ChartPageNoResults) {
      NoResults = new QLabel(QString::fromUtf8(core::kNoResultsDesignText), this);
      NoResults->setAlignment(Qt::AlignCenter);
      NoResults->setWordWrap(true);
      addWidget(NoResults);
    } else if (page == core::ChartPageDiskFree) {
      SplitDiskFree = new QSplitter(Qt::Horizontal, this);
      QChartView* line = MakeChartView(SplitDiskFree);
      DiskPie = MakeChartView(SplitDiskFree);
      SplitDiskFree->addWidget(line);
      SplitDiskFree->addWidget(DiskPie);
      addWidget(SplitDiskFree);
      Views[static_cast<std::size_t>(page)] = line;
    } else {
      Views[static_cast<std::size_t>(page)] = MakeChartView(this);
      addWidget(Views[static_cast<std::size_t>(page)]);
    }
    if (page != core::ChartPageNoResults) AddValueAxis(Views[static_cast<std::size_t>(page)]->chart());
  }
  setCurrentIndex(core::ChartPageNoResults);
}

QChartView* TResultCharts::ChartView(int32_t page) const {
  return page >= 0 && page < core::ChartPageCount ? Views[static_cast<std::size_t>(page)] : nullptr;
}

void TResultCharts::ShowNoResults(const QString& text) {
  NoResults->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  setCurrentIndex(core::ChartPageNoResults);
}

void TResultCharts::ShowChart(const core::TChartData& data) {
  QChartView* view = ChartView(data.Page);
  if (view == nullptr) return;
  setCurrentIndex(data.Page);
  QChart* chart = view->chart();
  chart->removeAllSeries();
  chart->setVisible(true);

  auto* series = new QLineSeries;
  series->setName(ToQString(data.SeriesTitle));
  series->setPen(QPen(ToQColor(data.LineColour), 1.5));
  series->setBrush(ToQColor(data.PointFill));
  series->setPointsVisible(true);
  series->setMarkerSize(7.0);
  series->setPointLabelsVisible(data.PointLabels);
  series->setPointLabelsFormat(QStringLiteral("@yPoint") + ToQString(data.LabelSuffix));
  series->setPointLabelsClipping(false);

  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(data.Points.size()));
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
  colours.reserve(static_cast<qsizetype>(data.Points.size()));
  qreal minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (std::size_t i = 0; i < data.Points.size(); ++i) {
    const core::TChartPoint& point = data.Points[i];
    const QPointF at(static_cast<qreal>(ToMSecsSinceEpoch(point.X)), point.Y);
    if (i == 0 || at.x() < minX) minX = at.x();
    if (i == 0 || at.x() > maxX) maxX = at.x();
    if (i == 0 || at.y() < minY) minY = at.y();
    if (i == 0 || at.y() > maxY) maxY = at.y();
    points.append(at);
    colours[static_cast<int>(i)][QXYSeries::PointConfiguration::Color] = ToQColor(point.Colour);
  }
  series->replace(points);
  series->setPointsConfiguration(colours);
  chart->addSeries(series);

  QDateTimeAxis* xAxis = NewTimeAxis(chart);
  auto* yAxis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  series->attachAxis(xAxis);
  series->attachAxis(yAxis);
  constexpr qreal kHalfHourMs = 1'800'000.0;  // a single result still gets a span to be drawn over
  if (maxX - minX < kHalfHourMs) {
    minX -= kHalfHourMs;
    maxX += kHalfHourMs;
  }
  xAxis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX)),
                  QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(maxX)));
  yAxis->setTitleText(ToQString(data.AxisTitle));
  if (data.FixedAxis) {
    yAxis->setRange(data.AxisMin, data.AxisMax);
  } else {
    if (maxY - minY < 1.0) {
      minY -= 0.5;
      maxY += 0.5;
    }
    yAxis->setRange(minY, maxY);
    yAxis->applyNiceNumbers();
  }

  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignBottom);
  if (data.Pie) ShowPie(*data.Pie);
}

void TResultCharts::ShowPie(const core::TPieData& pie) {
  QChart* chart = DiskPie->chart();
  chart->removeAllSeries();
  chart->setVisible(true);
  auto* series = new QPieSeries;
  series->setName(ToQString(pie.Title));
  for (const core::TPieSlice& data : pie.Slices) {
    auto* slice = series->append(ToQString(data.Label), data.Value);
    slice->setBrush(ToQColor(data.Colour));
    slice->setBorderColor(ToQColor(core::kSilverColour));
    slice->setLabelVisible(true);
  }
  chart->addSeries(series);
  chart->setTitle(ToQString(pie.Title));
  chart->legend()->setAlignment(Qt::AlignBottom);
}

TGraphRangeBar::TGraphRangeBar(QWidget* parent) : QToolBar(parent) {
  setToolTip(QString::fromUtf8(core::kGraphRangeHint));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const TImageList images;
  std::size_t i = 0;
  for (const core::TGraphRangeButton& button : core::GraphRangeButtons()) {
    QAction* action = addAction(images.Icon(button.Image), QString::fromUtf8(button.Caption));
    action->setCheckable(true);
    action->setToolTip(toolTip());  // a button shows the bar's hint, not its own caption again
    action->setData(button.Days);
    const int32_t days = button.Days;
    connect(action, &QAction::triggered, this, [this, days] {
      SetGraphRangeButtons(days);
      emit RangeClicked(days);
    });
    Actions[i++] = action;
  }
}

void TGraphRangeBar::SetGraphRangeButtons(int32_t days) {
  for (QAction* action : Actions) action->setChecked(action->data().toInt() == days);
}

int32_t TGraphRangeBar::PushedDays() const {
  for (QAction* action : Actions)
    if (action->isChecked()) return action->data().toInt();
  return 0;
}

QToolButton* TGraphRangeBar::Button(int32_t days) const {
  for (QAction* action : Actions)
    if (action->data().toInt() == days) return qobject_cast<QToolButton*>(widgetForAction(action));
  return nullptr;
}

}  // namespace harlune::ui
