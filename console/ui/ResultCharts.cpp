#include "console/ui/ResultCharts.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QCategoryAxis>
#include <QHBoxLayout>
#include <QHash>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplitter>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>
#include <chrono>

#include "console/model/DateTime.h"
#include "console/ui/ImageList.h"

namespace harlune::ui {

namespace {

QColor ToQColor(core::TRgb colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// Markers of the full size need about this many pixels each across the plot.
constexpr qreal kRoomPerLargeMarker = 10.0;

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

// The time axis of a drawing, with its ticks on round times; the one of the drawing before is
// taken away (the chart drops its drawing when the event loop next runs).
QCategoryAxis* NewTimeAxis(QChart* chart, const core::TChartData& data, qreal padMs) {
  for (QAbstractAxis* old : chart->axes(Qt::Horizontal)) {
    chart->removeAxis(old);
    old->deleteLater();
  }
  auto* xAxis = new QCategoryAxis;
  xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  xAxis->setGridLineColor(ToQColor(core::kSilverColour));
  const qreal from = static_cast<qreal>(ToMSecsSinceEpoch(data.TimeMin)) - padMs;
  const qreal to = static_cast<qreal>(ToMSecsSinceEpoch(data.TimeMax)) + padMs;
  xAxis->setStartValue(from);
  for (int i = 0; i < data.TimeTicks.Count; ++i) {
    const model::TDateTime tick = data.TimeTicks.First + i * data.TimeTicks.StepDays;
    const qint64 at = ToMSecsSinceEpoch(tick);
    xAxis->append(QDateTime::fromMSecsSinceEpoch(at).toString(QString::fromLatin1(kChartAxisFormat)),
                  static_cast<qreal>(at));
  }
  xAxis->setRange(from, to);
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

int TResultCharts::PlotWidth() const {
  // The plot is the chart pane less the value axis with its title and the chart's margins.
  constexpr int kAxisAllowance = 110;
  return std::max(width() - kAxisAllowance, 0);
}

void TResultCharts::ShowChart(const core::TChartData& data) {
  QChartView* view = ChartView(data.Page);
  if (view == nullptr) return;
  setCurrentIndex(data.Page);
  QChart* chart = view->chart();
  chart->removeAllSeries();
  chart->setVisible(true);

  // Dense points get small markers, so the line between them stays visible.
  const qreal plotWidth = std::max<qreal>(chart->plotArea().width(), 100.0);
  const qreal plotHeight = std::max<qreal>(chart->plotArea().height(), 60.0);
  const qreal markerSize = static_cast<qreal>(data.Points.size()) * kRoomPerLargeMarker > plotWidth ? 4.0 : 7.0;

  auto* series = new QLineSeries;
  series->setName(ToQString(data.SeriesTitle));
  series->setPen(QPen(ToQColor(data.LineColour), 1.5));
  series->setBrush(ToQColor(data.PointFill));
  series->setPointsVisible(true);
  series->setMarkerSize(markerSize);
  series->setPointLabelsVisible(data.PointLabels);
  series->setPointLabelsFormat(QStringLiteral("@yPoint") + ToQString(data.LabelSuffix));
  series->setPointLabelsClipping(false);

  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(data.Points.size()));
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> configuration;
  configuration.reserve(static_cast<qsizetype>(data.Points.size()));
  for (std::size_t i = 0; i < data.Points.size(); ++i) {
    const core::TChartPoint& point = data.Points[i];
    points.append(QPointF(static_cast<qreal>(ToMSecsSinceEpoch(point.X)), point.Y));
    auto& pointConfiguration = configuration[static_cast<int>(i)];
    pointConfiguration[QXYSeries::PointConfiguration::Color] = ToQColor(point.Colour);
    if (data.PointLabels) pointConfiguration[QXYSeries::PointConfiguration::LabelVisibility] = !point.Label.empty();
  }
  series->replace(points);
  series->setPointsConfiguration(configuration);
  chart->addSeries(series);

  // Both ranges reach a marker's half beyond the outermost points, so none is cut by the frame.
  const qreal edge = markerSize / 2 + 2;
  const qreal spanMs = static_cast<qreal>(ToMSecsSinceEpoch(data.TimeMax) - ToMSecsSinceEpoch(data.TimeMin));
  QCategoryAxis* xAxis = NewTimeAxis(chart, data, spanMs * edge / plotWidth);
  auto* yAxis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  series->attachAxis(xAxis);
  series->attachAxis(yAxis);
  yAxis->setTitleText(ToQString(data.AxisTitle));
  const qreal padY = (data.AxisMax - data.AxisMin) * edge / plotHeight;
  yAxis->setTickType(QValueAxis::TicksDynamic);
  yAxis->setTickAnchor(data.AxisMin);
  yAxis->setTickInterval(data.AxisStep);
  yAxis->setLabelFormat(data.AxisStep >= 1.0 ? QStringLiteral("%.0f") : QStringLiteral("%.2g"));
  yAxis->setRange(data.AxisMin - padY, data.AxisMax + padY);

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

TGraphRangeBar::TGraphRangeBar(QWidget* parent) : QWidget(parent) {
  setToolTip(QString::fromUtf8(core::kGraphRangeHint));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  const TImageList images;
  std::size_t i = 0;
  for (const core::TGraphRangeButton& button : core::GraphRangeButtons()) {
    auto* action = new QAction(images.Icon(button.Image), QString::fromUtf8(button.Caption), this);
    action->setCheckable(true);
    action->setToolTip(toolTip());  // a button shows the bar's hint, not its own caption again
    action->setData(button.Days);
    const int32_t days = button.Days;
    connect(action, &QAction::triggered, this, [this, days] {
      SetGraphRangeButtons(days);
      emit RangeClicked(days);
    });
    auto* shown = new QToolButton(this);
    shown->setDefaultAction(action);
    shown->setAutoRaise(true);
    layout->addWidget(shown);
    Actions[i] = action;
    Buttons[i++] = shown;
  }
  layout->addStretch(1);
  ensurePolished();
  SetButtonStyle(Qt::ToolButtonTextOnly);
  // The bar never gets narrower than its captions alone, so no button is ever out of reach.
  setMinimumWidth(layout->sizeHint().width());
  SetButtonStyle(Qt::ToolButtonTextBesideIcon);
  WidthWithImages = layout->sizeHint().width();
}

void TGraphRangeBar::SetButtonStyle(Qt::ToolButtonStyle style) {
  for (QToolButton* button : Buttons) button->setToolButtonStyle(style);
}

void TGraphRangeBar::resizeEvent(QResizeEvent* event) {
  SetButtonStyle(width() >= WidthWithImages ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
  QWidget::resizeEvent(event);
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
  for (std::size_t i = 0; i < Actions.size(); ++i)
    if (Actions[i]->data().toInt() == days) return Buttons[i];
  return nullptr;
}

}  // namespace harlune::ui
