#pragma once
// The result charts below the lists: one page per job type (the disk page with a pie beside its
// line chart), the no-results page, and the tool bar of range buttons.

#include <QLabel>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

#include "console/core/ChartData.h"

class QSplitter;
class QToolButton;

class QChartView;

namespace harlune::ui {

// The date-time labels: the time on one line, the day and short month under it.
inline constexpr const char* kChartAxisFormat = "hh:mm<br>dd MMM";

class TResultCharts : public QStackedWidget {
  Q_OBJECT

 public:
  explicit TResultCharts(QWidget* parent = nullptr);

  // Shows the data's page with a fresh series built from the data.
  void ShowChart(const core::TChartData& data);
  // About how many pixels the plot of a line chart has across, for thinning its points.
  int PlotWidth() const;
  void ShowNoResults(const QString& text);

  // nullptr for the no-results page.
  QChartView* ChartView(int32_t page) const;
  QChartView* PieView() const { return DiskPie; }
  QLabel* NoResultsLabel() const { return NoResults; }
  QSplitter* DiskSplitter() const { return SplitDiskFree; }

 private:
  void ShowPie(const core::TPieData& pie);
  // Sets the axis ranges of a drawn page for its plot area.
  void FitRanges(int32_t page, const QRectF& plotArea);

  // What a drawn page's ranges must hold, and the pixels they reach beyond it.
  struct TPlotExtent {
    bool Set = false;
    qreal From = 0;  // ms since the epoch
    qreal To = 0;
    qreal Low = 0;
    qreal High = 1;
    qreal Edge = 0;
    qreal LabelRoom = 0;
  };

  std::array<QChartView*, core::ChartPageCount> Views{};
  std::array<TPlotExtent, core::ChartPageCount> Extents{};
  QChartView* DiskPie = nullptr;
  QSplitter* SplitDiskFree = nullptr;
  QLabel* NoResults = nullptr;
};

// Nine range buttons, at most one pushed. A click pushes its button and reports its days.
class TGraphRangeBar : public QWidget {
  Q_OBJECT

 public:
  explicit TGraphRangeBar(QWidget* parent = nullptr);

  // Pushes the button of that many days and releases the others; other days release all nine.
  void SetGraphRangeButtons(int32_t days);
  // The days of the pushed button, 0 when none is pushed.
  int32_t PushedDays() const;
  QToolButton* Button(int32_t days) const;

 signals:
  void RangeClicked(int32_t days);

 protected:
  // Narrower than the buttons with their images: captions only, so every button stays in reach.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetButtonStyle(Qt::ToolButtonStyle style);

  std::array<QAction*, 9> Actions{};
  std::array<QToolButton*, 9> Buttons{};
  int WidthWithImages = 0;
};

}  // namespace harlune::ui
