#pragma once
// One line chart of the result charts with its legend below it. Whatever room the pane gets, its
// texts are laid out again for it: the value axis title wrapped at words, as many value and time
// ticks as have room for whole labels, the point labels above their markers and inside the plot.
// A yes/no series shows its runs of one answer as bands at 1 and 0, with the failures marked.

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "console/core/ChartData.h"
#include "console/ui/FittedLabel.h"

class QCategoryAxis;
class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class QValueAxis;
class QXYSeries;

namespace harlune::ui {

// The date-time labels: the time on one line, the day and short month under it.
inline constexpr const char* kChartAxisFormat = "hh:mm<br>dd MMM";

QColor ChartColour(core::TRgb colour);
// The mark of a legend entry (rich text): a square of the colour and a blank; a white square is
// drawn as an outline, so it shows on the white of the chart. How wide it is in that font.
QString LegendMark(const QColor& colour);
int LegendMarkWidth(const QFontMetrics& metrics);
// One entry of a legend label (rich text): the mark, then the text.
QString LegendEntry(const QColor& colour, const QString& text);

class TResultChartPane : public QWidget {
  Q_OBJECT

 public:
  explicit TResultChartPane(QWidget* parent = nullptr);

  // A fresh drawing of the data; plotWidth stands in for the plot's width until it is laid out.
  void Show(const core::TChartData& data, qreal plotWidth, qreal plotHeight);
  // Takes the drawing away with its titles and labels, so nothing of it is seen while the next
  // one is prepared.
  void Clear();

  QChartView* View() const { return ChartView; }
  // The legend: the series title, a long job name in it cut with "…" to the pane's width.
  TFittedLabel* Legend() const { return LegendLabel; }
  // The value axis title, drawn up the left margin in as many lines as it needs: the chart
  // library's own title is cut with "..." where the value labels are narrow.
  QGraphicsTextItem* ValueTitle() const { return TitleItem; }
  // The point labels drawn, in the order of their points.
  const QList<QGraphicsSimpleTextItem*>& PointLabels() const { return Labels; }

 private:
  // The series and point labels; the axes keep their titles and ticks for the next drawing.
  void RemoveSeries();
  // Lays the texts and ranges out for the plot area given.
  void Relayout(const QRectF& plotArea);
  void SetTimeTicks(model::TDateTime from, model::TDateTime to, qreal plotWidth);
  void PlaceLabels(const QRectF& plotArea);
  void PlaceTitle(const QStringList& lines, const QRectF& plotArea);

  // What the drawing shown must hold, kept for laying it out again.
  struct TDrawn {
    bool Set = false;
    model::TDateTime From = model::kZeroDateTime;  // the time span of the points
    model::TDateTime To = model::kZeroDateTime;
    bool FixedAxis = false;
    qreal Low = 0;   // the fixed range, or the lowest and highest value
    qreal High = 1;
    qreal Edge = 0;  // pixels beyond the outermost points: half a marker and a little
    qreal BandHalf = 0;  // in values: half the height of the bands of a yes/no series
    QString AxisTitle;
  };

  QChartView* ChartView = nullptr;
  TFittedLabel* LegendLabel = nullptr;
  QCategoryAxis* TimeAxis = nullptr;
  QValueAxis* ValueAxis = nullptr;
  QGraphicsTextItem* TitleItem = nullptr;  // owned by the chart
  QXYSeries* LabelledSeries = nullptr;  // the series the labelled points belong to
  QList<QPointF> LabelledPoints;         // in values
  QList<QGraphicsSimpleTextItem*> Labels;
  TDrawn Drawn;
  qreal MarkerHalf = 3.5;
};

}  // namespace harlune::ui
