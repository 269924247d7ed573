#include "console/ui/ResultCharts.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QCategoryAxis>
#include <QHBoxLayout>
#include <QHash>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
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
// A point label reaches about this far beside and above its point.
constexpr qreal kLabelRoom = 14.0;
// The plot is the chart pane less the axes with their labels and title and the chart's margins.
constexpr int kAxisAllowance = 110;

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
QCategoryAxis* NewTimeAxis(QChart* chart, const core::TChartData& data) {
  for (QAbstractAxis* old : chart->axes(Qt::Horizontal)) {
    chart->removeAxis(old);
    old->deleteLater();
  }
  auto* xAxis = new QCategoryAxis;
  xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  xAxis->setGridLineColor(ToQColor(core::kSilverColour));
  xAxis->setStartValue(static_cast<qreal>(ToMSecsSinceEpoch(data.TimeMin)));
  for (int i = 0; i < data.TimeTicks.Count; ++i) {
    const model::TDateTime tick = data.TimeTicks.First + i * data.TimeTicks.StepDays;
    const qint64 at = ToMSecsSinceEpoch(tick);
    xAxis->append(QDateTime::fromMSecsSinceEpoch(at).toString(QString::fromLatin1(kChartAxisFormat)),
                  static_cast<qreal>(at));
  }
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
    if (page == core::ChartPageNoResults) continue;
    QChart* chart = Views[static_cast<std::size_t>(page)]->chart();
    AddValueAxis(chart);
    // The margins for the outermost points are pixels: they follow the plot's size.
    connect(chart, &QChart::plotAreaChanged, this, [this, page](const QRectF& area) { FitRanges(page, area); });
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

void TResultCharts::FitRanges(int32_t page, const QRectF& plotArea) {
  const TPlotExtent& extent = Extents[static_cast<std::size_t>(page)];
  QChartView* view = ChartView(page);
  if (!extent.Set || view == nullptr || plotArea.width() <= 0 || plotArea.height() <= 0) return;
  QChart* chart = view->chart();
  auto* xAxis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  auto* yAxis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  if (xAxis == nullptr || yAxis == nullptr) return;
  // Both ranges reach a marker's half (and a label's, where labels are drawn) beyond the
  // outermost points, so none is cut by the frame.
  const qreal msPerPixel = (extent.To - extent.From) / plotArea.width();
  const qreal valuesPerPixel = (extent.High - extent.Low) / plotArea.height();
  const qreal from = extent.From - msPerPixel * (extent.Edge + extent.LabelRoom);
  xAxis->setStartValue(from);
  xAxis->setRange(from, extent.To + msPerPixel * (extent.Edge + extent.LabelRoom));
  yAxis->setRange(extent.Low - valuesPerPixel * extent.Edge,
                  extent.High + valuesPerPixel * (extent.Edge + extent.LabelRoom));
}

int TResultCharts::PlotWidth() const { return std::max(width() - kAxisAllowance, 0); }

void TResultCharts::ShowChart(const core::TChartData& data) {
  QChartView* view = ChartView(data.Page);
  if (view == nullptr) return;
  setCurrentIndex(data.Page);
  QChart* chart = view->chart();
  chart->removeAllSeries();
  chart->setVisible(true);

  // Where the points stand too close for markers of their own, the line carries none; only its
  // failures and labelled points are marked (markers are the dearest part of a drawing).
  // A chart not shown before has no plot area yet; the pane's size stands in for it.
  const QRectF area = chart->plotArea();
  const qreal plotWidth = area.width() > 50 ? area.width() : std::max(PlotWidth(), 100);
  const qreal plotHeight = area.height() > 50 ? area.height() : std::max(height() - kAxisAllowance, 60);
  const bool dense = static_cast<qreal>(data.Points.size()) * kRoomPerLargeMarker > plotWidth;
  const qreal markerSize = dense ? 5.0 : 7.0;
  // A dense line goes up and down within every few pixels; smoothing it shows nothing more and
  // costs several times the drawing.
  view->setRenderHint(QPainter::Antialiasing, !dense);

  auto* series = new QLineSeries;
  series->setName(ToQString(data.SeriesTitle));
  series->setPen(QPen(ToQColor(data.LineColour), 1.5));
  series->setBrush(ToQColor(data.PointFill));
  series->setMarkerSize(markerSize);
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(data.Points.size()));
  for (const core::TChartPoint& point : data.Points)
    points.append(QPointF(static_cast<qreal>(ToMSecsSinceEpoch(point.X)), point.Y));
  series->replace(points);
  series->setPointsVisible(!dense);
  chart->addSeries(series);
  // The points that carry a marker of their own: all of them on a sparse chart, else the failures
  // and the labelled ones, on a series of marks over the line.
  QXYSeries* marked = series;
  if (dense) {
    marked = new QScatterSeries;
    static_cast<QScatterSeries*>(marked)->setMarkerSize(markerSize);
    marked->setColor(ToQColor(data.PointFill));
    static_cast<QScatterSeries*>(marked)->setBorderColor(ToQColor(data.LineColour));
  }
  QList<QPointF> marks;
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> configuration;
  for (std::size_t i = 0; i < data.Points.size(); ++i) {
    const core::TChartPoint& point = data.Points[i];
    const bool labelled = data.PointLabels && !point.Label.empty();
    if (dense && !labelled && point.Colour != core::kFailureColour) continue;
    const int at = dense ? static_cast<int>(marks.size()) : static_cast<int>(i);
    if (dense) marks.append(points[static_cast<qsizetype>(i)]);
    configuration[at][QXYSeries::PointConfiguration::Color] = ToQColor(point.Colour);
    if (data.PointLabels) configuration[at][QXYSeries::PointConfiguration::LabelVisibility] = labelled;
  }
  if (dense) marked->replace(marks);
  marked->setPointLabelsVisible(data.PointLabels);
  marked->setPointLabelsFormat(QStringLiteral("@yPoint") + ToQString(data.LabelSuffix));
  marked->setPointLabelsClipping(false);
  marked->setPointsConfiguration(configuration);
  if (dense) {
    chart->addSeries(marked);
    for (QLegendMarker* marker : chart->legend()->markers(marked)) marker->setVisible(false);
  }

  QCategoryAxis* xAxis = NewTimeAxis(chart, data);
  auto* yAxis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  for (QAbstractSeries* drawn : chart->series()) {
    drawn->attachAxis(xAxis);
    drawn->attachAxis(yAxis);
  }
  yAxis->setTitleText(ToQString(data.AxisTitle));
  yAxis->setTickType(QValueAxis::TicksDynamic);
  yAxis->setTickAnchor(data.AxisMin);
  yAxis->setTickInterval(data.AxisStep);
  yAxis->setLabelFormat(data.AxisStep >= 1.0 ? QStringLiteral("%.0f") : QStringLiteral("%.2g"));
  TPlotExtent& extent = Extents[static_cast<std::size_t>(data.Page)];
  extent.From = static_cast<qreal>(ToMSecsSinceEpoch(data.TimeMin));
  extent.To = static_cast<qreal>(ToMSecsSinceEpoch(data.TimeMax));
  extent.Low = data.AxisMin;
  extent.High = data.AxisMax;
  extent.Edge = markerSize / 2 + 2;
  extent.LabelRoom = data.PointLabels ? kLabelRoom : 0.0;
  extent.Set = true;
  FitRanges(data.Page, QRectF(0, 0, plotWidth, plotHeight));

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
    // On the slice itself, so a narrow pane does not cut the label; dark slices get white text.
    slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
    slice->setLabelColor(QColor(ToQColor(data.Colour)).lightness() < 128 ? Qt::white : Qt::black);
  }
  chart->addSeries(series);
  chart->setTitle(ToQString(pie.Title));
  chart->legend()->setVisible(false);  // the slices carry their labels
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
