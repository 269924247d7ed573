#pragma once
// The result charts below the lists: one page per job type (the disk page with a pie beside its
// line chart), the no-results page, and the tool bar of range buttons.

#include <QLabel>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "console/core/ChartData.h"
#include "console/ui/ResultChartPane.h"

class QSplitter;
class QToolButton;

class QChartView;

namespace harlune::ui {

class TResultCharts : public QStackedWidget {
  Q_OBJECT

 public:
  explicit TResultCharts(QWidget* parent = nullptr);

  // Shows the data's page with a fresh series built from the data.
  void ShowChart(const core::TChartData& data);
  // A drawing of that job over that many days is asked for: when it is another job or range than
  // the one drawn, the drawing shown is taken away, so that it is never seen as the answer.
  void ExpectDrawing(int32_t jobId, int32_t days);
  // About how many pixels the plot of a line chart has across, for thinning its points.
  int PlotWidth() const;
  void ShowNoResults(const QString& text);
  // The job of that name was deleted: the no-results page comes to the front. It keeps what it
  // says only when it was in front already and told of another job; otherwise it reads the design
  // text, so that it never names a job whose state it does not show (a hidden page's text is old).
  void ShowNoResultsAfterDelete(const std::string& deletedJobName);

  // nullptr for the no-results page.
  TResultChartPane* Pane(int32_t page) const;
  QChartView* ChartView(int32_t page) const;
  QChartView* PieView() const { return DiskPie; }
  // The pie's slices with their labels and colours.
  QLabel* PieLegend() const { return DiskPieLegend; }
  // The no-results text; a long job name in it is cut with "…" to the page's width.
  TFittedLabel* NoResultsLabel() const { return NoResults; }
  QSplitter* DiskSplitter() const { return SplitDiskFree; }

 private:
  void ShowPie(const core::TPieData& pie);

  std::array<TResultChartPane*, core::ChartPageCount> Panes{};
  QChartView* DiskPie = nullptr;
  QLabel* DiskPieLegend = nullptr;
  QSplitter* SplitDiskFree = nullptr;
  TFittedLabel* NoResults = nullptr;
  // The job and range of the drawing asked for last.
  int32_t ExpectedJobId = -1;
  int32_t ExpectedDays = 0;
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
