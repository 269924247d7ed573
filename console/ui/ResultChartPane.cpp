#include "console/ui/ResultChartPane.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "console/core/ChartAxes.h"
#include "console/core/ChartText.h"
#include "console/model/DateTime.h"

namespace harlune::ui {

QColor ChartColour(core::TRgb colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

namespace {

bool IsWhite(const QColor& colour) { return colour.lightness() > 240; }

}  // namespace

QString LegendMark(const QColor& colour) {
  return QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;")
      .arg(IsWhite(colour) ? ChartColour(core::kSilverColour).darker(130).name() : colour.name(),
           IsWhite(colour) ? QStringLiteral("&#9633;") : QStringLiteral("&#9632;"));
}

int LegendMarkWidth(const QFontMetrics& metrics) {
  return metrics.horizontalAdvance(QString(QChar(0x25A0)) + QChar(QChar::Nbsp));
}

QString LegendEntry(const QColor& colour, const QString& text) { return LegendMark(colour) + text.toHtmlEscaped(); }

namespace {

qint64 ToMSecsSinceEpoch(model::TDateTime value) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(model::ToTimePoint(value).time_since_epoch()).count();
}

// Markers of the full size need about this many pixels each across the plot.
constexpr qreal kRoomPerLargeMarker = 10.0;
// Pixels between a point label and its marker, and between two value or time labels.
constexpr qreal kLabelGap = 2.0;
constexpr qreal kValueLabelGap = 6.0;
constexpr qreal kTimeLabelGap = 8.0;
// How far a time label centred on the outermost tick may reach beyond the plot, into the margin.
constexpr qreal kTimeLabelOverhang = 4.0;
// The bands of a yes/no series, in values of its axis from 0 to 1: the height of each.
constexpr qreal kBandHeight = 0.08;

// The widest time label the axis format gives in that font: "hh:mm" over "dd MMM".
qreal TimeLabelWidth(const QFont& font) {
  const QFontMetricsF metrics(font);
  qreal widest = metrics.horizontalAdvance(QStringLiteral("00:00"));
  const QLocale locale;
  for (int month = 1; month <= 12; ++month)
    widest = std::max(widest, metrics.horizontalAdvance(QStringLiteral("28 ") + locale.monthName(month, QLocale::ShortFormat)));
  return std::ceil(widest) + 2;
}

// Where a range of length values between low and high reaches lowPixels and highPixels beyond them on
// an axis of length pixels: the values of its two ends.
std::pair<qreal, qreal> RangeWithRoom(qreal low, qreal high, qreal length, qreal lowPixels, qreal highPixels) {
  const qreal inner = std::max(length - lowPixels - highPixels, 1.0);
  const qreal perPixel = (high - low) / inner;
  return {low - perPixel * lowPixels, high + perPixel * highPixels};
}

// A band at the centre value, drawn over each run of that answer and nowhere else.
QAreaSeries* NewBand(const std::vector<core::TYesNoRun>& runs, bool success, qreal centre, qreal half) {
  auto* band = new QAreaSeries;
  auto* upper = new QLineSeries(band);
  auto* lower = new QLineSeries(band);
  QList<QPointF> top;
  for (const core::TYesNoRun& run : runs) {
    const auto from = static_cast<qreal>(ToMSecsSinceEpoch(run.From));
    const auto to = static_cast<qreal>(ToMSecsSinceEpoch(run.To));
    const qreal reach = run.Success == success ? centre + half : centre - half;
    top << QPointF(from, centre - half) << QPointF(from, reach) << QPointF(to, reach) << QPointF(to, centre - half);
  }
  upper->replace(top);
  if (!top.isEmpty()) lower->replace({QPointF(top.front().x(), centre - half), QPointF(top.back().x(), centre - half)});
  band->setUpperSeries(upper);
  band->setLowerSeries(lower);
  band->setPen(Qt::NoPen);
  band->setBrush(ChartColour(success ? core::kSuccessColour : core::kFailureColour));
  return band;
}

}  // namespace

TResultChartPane::TResultChartPane(QWidget* parent) : QWidget(parent) {
  auto* chart = new QChart;
  chart->setBackgroundBrush(Qt::white);
  chart->setBackgroundPen(QPen(ChartColour(core::kSilverColour)));
  // The legend is the label below: it breaks a long title into lines instead of cutting it.
  chart->legend()->setVisible(false);
  TimeAxis = new QCategoryAxis;
  TimeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  TimeAxis->setGridLineColor(ChartColour(core::kSilverColour));
  chart->addAxis(TimeAxis, Qt::AlignBottom);
  ValueAxis = new QValueAxis;
  TitleItem = new QGraphicsTextItem(chart);
  QFont titleFont = ValueAxis->titleFont();
  titleFont.setBold(true);
  TitleItem->setFont(titleFont);
  TitleItem->document()->setDocumentMargin(0);
  TitleItem->setRotation(-90);
  ValueAxis->setGridLineColor(ChartColour(core::kSilverColour));
  ValueAxis->setTickType(QValueAxis::TicksDynamic);
  chart->addAxis(ValueAxis, Qt::AlignLeft);

  ChartView = new QChartView(chart, this);  // the view owns the chart
  ChartView->setRenderHint(QPainter::Antialiasing);
  LegendLabel = new TFittedLabel(this);
  LegendLabel->setObjectName(QStringLiteral("lblLegend"));
  LegendLabel->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(ChartView, 1);
  layout->addWidget(LegendLabel);
  // Every new size of the plot lays the texts out again.
  connect(chart, &QChart::plotAreaChanged, this, &TResultChartPane::Relayout);
}

void TResultChartPane::RemoveSeries() {
  ChartView->chart()->removeAllSeries();
  qDeleteAll(Labels);
  Labels.clear();
  LabelledPoints.clear();
  LabelledSeries = nullptr;
  Drawn = {};
}

void TResultChartPane::Clear() {
  RemoveSeries();
  for (const QString& label : TimeAxis->categoriesLabels()) TimeAxis->remove(label);
  PlaceTitle({}, ChartView->chart()->plotArea());
  LegendLabel->Clear();
}

void TResultChartPane::Show(const core::TChartData& data, qreal plotWidth, qreal plotHeight) {
  RemoveSeries();
  QChart* chart = ChartView->chart();
  chart->setVisible(true);
  // Where the points stand too close for markers of their own, the line carries none; only its
  // failures and labelled points are marked (markers are the dearest part of a drawing).
  const QRectF shown = chart->plotArea();
  const bool laidOut = shown.width() > 50 && shown.height() > 30;
  const bool dense = static_cast<qreal>(data.Points.size()) * kRoomPerLargeMarker > (laidOut ? shown.width() : plotWidth);
  const qreal markerSize = dense ? 5.0 : 7.0;
  MarkerHalf = markerSize / 2;
  // A dense line goes up and down within every few pixels; smoothing it shows nothing more and
  // costs several times the drawing.
  ChartView->setRenderHint(QPainter::Antialiasing, !dense);

  // A yes/no series has no values between its answers: each run of one answer is a band at its
  // value instead of a line through the values between.
  if (data.YesNo) {
    chart->addSeries(NewBand(data.Runs, true, 1.0, kBandHeight / 2));
    chart->addSeries(NewBand(data.Runs, false, 0.0, kBandHeight / 2));
  }
  auto* series = new QLineSeries;
  series->setName(QString::fromStdString(data.SeriesTitle));
  series->setPen(data.YesNo ? QPen(Qt::NoPen) : QPen(ChartColour(data.LineColour), 1.5));
  series->setBrush(ChartColour(data.PointFill));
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
    auto* marks = new QScatterSeries;
    marks->setMarkerSize(markerSize);
    marks->setColor(ChartColour(data.PointFill));
    marks->setBorderColor(ChartColour(data.LineColour));
    marked = marks;
  }
  QList<QPointF> markedPoints;
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> configuration;
  const QFont labelFont = ValueAxis->labelsFont();
  for (std::size_t i = 0; i < data.Points.size(); ++i) {
    const core::TChartPoint& point = data.Points[i];
    const bool labelled = data.PointLabels && !point.Label.empty();
    if (dense && !labelled && point.Colour != core::kFailureColour) continue;
    const int at = dense ? static_cast<int>(markedPoints.size()) : static_cast<int>(i);
    if (dense) markedPoints.append(points[static_cast<qsizetype>(i)]);
    configuration[at][QXYSeries::PointConfiguration::Color] = ChartColour(point.Colour);
    if (!labelled) continue;
    LabelledPoints.append(points[static_cast<qsizetype>(i)]);
    auto* label = new QGraphicsSimpleTextItem(QString::fromStdString(point.Label), chart);
    label->setFont(labelFont);
    label->setZValue(100);  // over the markers
    Labels.append(label);
  }
  if (dense) {
    marked->replace(markedPoints);
    chart->addSeries(marked);
  }
  marked->setPointsConfiguration(configuration);
  LabelledSeries = marked;
  for (QAbstractSeries* drawn : chart->series()) {
    drawn->attachAxis(TimeAxis);
    drawn->attachAxis(ValueAxis);
  }

  Drawn.From = data.TimeMin;
  Drawn.To = data.TimeMax;
  Drawn.FixedAxis = data.FixedAxis;
  Drawn.Low = data.FixedAxis ? data.AxisMin : data.LowestValue;
  Drawn.High = data.FixedAxis ? data.AxisMax : data.HighestValue;
  Drawn.Edge = MarkerHalf + 2;
  Drawn.BandHalf = data.YesNo ? kBandHeight / 2 : 0.0;
  Drawn.AxisTitle = QString::fromStdString(data.AxisTitle);
  Drawn.Set = true;
  LegendLabel->SetWholeText(series->name(), LegendMark(ChartColour(data.PointFill)),
                            LegendMarkWidth(LegendLabel->fontMetrics()));
  Relayout(laidOut ? shown : QRectF(0, 0, plotWidth, plotHeight));
}

void TResultChartPane::Relayout(const QRectF& plotArea) {
  if (!Drawn.Set || plotArea.width() <= 0 || plotArea.height() <= 0) return;
  const bool labelled = !Labels.isEmpty();
  const QFontMetricsF labelMetrics(ValueAxis->labelsFont());
  // The title runs up the plot's height, broken between words where it is longer.
  const QFontMetricsF titleMetrics(TitleItem->font());
  const std::vector<std::string> lines = core::WrapAtWords(
      Drawn.AxisTitle.toStdString(), plotArea.height(),
      [&](std::string_view text) { return titleMetrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))); });
  QStringList titleLines;
  for (const std::string& line : lines) titleLines << QString::fromStdString(line);
  PlaceTitle(titleLines, plotArea);

  // Room above the highest point for its label, and beside the outermost ones for their markers.
  const qreal above = Drawn.Edge + (labelled ? labelMetrics.height() + kLabelGap : 0.0);
  // A yes/no axis has two values and no others.
  const int steps = Drawn.BandHalf > 0 ? 1 : core::FittingValueSteps(plotArea.height() - above - Drawn.Edge, labelMetrics.height(), kValueLabelGap);
  const core::TValueScale scale = core::NiceValueScale(Drawn.Low, Drawn.High, steps);
  const qreal low = Drawn.FixedAxis ? Drawn.Low : scale.Min;
  const qreal high = Drawn.FixedAxis ? Drawn.High : scale.Max;
  auto [bottom, top] = RangeWithRoom(low, high, plotArea.height(), Drawn.Edge, above);
  bottom = std::min(bottom, low - Drawn.BandHalf * 1.25);
  top = std::max(top, high + Drawn.BandHalf * 1.25);
  ValueAxis->setTickAnchor(low);
  ValueAxis->setTickInterval(scale.Step);
  ValueAxis->setLabelFormat(scale.Step >= 1.0 ? QStringLiteral("%.0f") : QStringLiteral("%.2g"));
  ValueAxis->setRange(bottom, top);

  const auto [from, to] = RangeWithRoom(Drawn.From, Drawn.To, plotArea.width(), Drawn.Edge, Drawn.Edge);
  SetTimeTicks(from, to, plotArea.width());
  PlaceLabels(plotArea);
}

void TResultChartPane::PlaceTitle(const QStringList& lines, const QRectF& plotArea) {
  constexpr int kTitleGap = 4;  // between the chart's frame and the title, and the title and labels
  QStringList escaped;
  for (const QString& line : lines) escaped << line.toHtmlEscaped();
  const QString html = escaped.isEmpty() ? QString() : QStringLiteral("<p align=\"center\">") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
  if (TitleItem->data(0).toString() != html) {
    TitleItem->setData(0, html);
    TitleItem->setTextWidth(-1);
    TitleItem->setHtml(html);
    TitleItem->setTextWidth(TitleItem->document()->idealWidth());
  }
  // Turned up the left side, the title's lines stand across the margin kept for them.
  const QRectF box = TitleItem->boundingRect();
  QChart* chart = ChartView->chart();
  QMargins margins = chart->margins();
  const int room = static_cast<int>(std::ceil(box.height())) + 2 * kTitleGap;
  if (margins.left() != room) {
    margins.setLeft(room);
    chart->setMargins(margins);
  }
  TitleItem->setPos(kTitleGap, plotArea.center().y() + box.width() / 2);
}

void TResultChartPane::SetTimeTicks(model::TDateTime from, model::TDateTime to, qreal plotWidth) {
  const core::TTimeTicks ticks = core::FittingTimeTicks(from, to, plotWidth, TimeLabelWidth(TimeAxis->labelsFont()),
                                                        kTimeLabelGap, kTimeLabelOverhang);
  const auto start = static_cast<qreal>(ToMSecsSinceEpoch(from));
  const auto end = static_cast<qreal>(ToMSecsSinceEpoch(to));
  QStringList labels;
  QList<qreal> at;
  for (int i = 0; i < ticks.Count; ++i) {
    const qint64 tick = ToMSecsSinceEpoch(ticks.First + i * ticks.StepDays);
    if (static_cast<qreal>(tick) <= start || (!at.isEmpty() && static_cast<qreal>(tick) <= at.back())) continue;
    labels << QDateTime::fromMSecsSinceEpoch(tick).toString(QString::fromLatin1(kChartAxisFormat));
    at << static_cast<qreal>(tick);
  }
  if (labels != TimeAxis->categoriesLabels() || TimeAxis->startValue() != start) {
    for (const QString& label : TimeAxis->categoriesLabels()) TimeAxis->remove(label);
    TimeAxis->setStartValue(start);
    for (qsizetype i = 0; i < labels.size(); ++i) TimeAxis->append(labels[i], at[i]);
  }
  TimeAxis->setRange(start, end);
}

void TResultChartPane::PlaceLabels(const QRectF& plotArea) {
  QChart* chart = ChartView->chart();
  std::vector<core::TLabelBox> boxes;
  boxes.reserve(static_cast<std::size_t>(Labels.size()));
  for (qsizetype i = 0; i < Labels.size(); ++i) {
    QGraphicsSimpleTextItem* label = Labels[i];
    const QPointF point = chart->mapToPosition(LabelledPoints[i], LabelledSeries);
    const QRectF box = label->boundingRect();
    // Centred above its marker, moved sideways to stay inside the plot; below the marker where
    // the plot has no room above it.
    const qreal x = std::clamp(point.x() - box.width() / 2, plotArea.left(), std::max(plotArea.left(), plotArea.right() - box.width()));
    qreal y = point.y() - MarkerHalf - kLabelGap - box.height();
    if (y < plotArea.top()) y = point.y() + MarkerHalf + kLabelGap;
    label->setPos(x, y);
    boxes.push_back({x, y, box.width(), box.height()});
  }
  // Close points would run their labels together: the newest and the others that stay clear.
  const std::vector<bool> shown = core::LabelsClearOfEachOther(boxes);
  for (qsizetype i = 0; i < Labels.size(); ++i) Labels[i]->setVisible(shown[static_cast<std::size_t>(i)]);
}

}  // namespace harlune::ui
