/*
 * Builds and drives the stacked result-chart widget and the range tool bar. The stack holds one
 * page per chart page number, added in page order so that a page number doubles as its stack
 * index. The no-results page is a fitted label whose Panes slot stays null, while the disk page
 * pairs a line pane with a pie and a rich-text legend in a splitter. Callers announce a request
 * with ExpectDrawing, which blanks the shown page when the job or range changes, then pass the
 * data to ShowChart, which switches page and draws. The range bar keeps its checkable actions and
 * tool buttons in matching slots and reports the days of a clicked one through RangeClicked.
 */
#include "console/ui/ResultCharts.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "console/ui/ImageList.h"

namespace harlune::ui {

namespace {

// The plot is the chart pane less the axes with their labels and title and the chart's margins.
constexpr int kAxisAllowance = 110;

// Texts break their lines with a carriage return; a label needs a line feed.
QString LabelText(const QString& text) { return QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')); }

}  // namespace

TResultCharts::TResultCharts(QWidget* parent) : QStackedWidget(parent) {
  // Pages are added in order of their numbers, so setCurrentIndex(page) later finds the widget of
  // that page.
  for (int32_t page = 0; page < core::ChartPageCount; ++page) {
    if (page == core::ChartPageNoResults) {
      NoResults = new TFittedLabel(this);
      NoResults->setObjectName(QStringLiteral("lblNoResults"));
      NoResults->setAlignment(Qt::AlignCenter);
      NoResults->SetWholeText(QString::fromUtf8(core::kNoResultsDesignText));
      addWidget(NoResults);
    } else if (page == core::ChartPageDiskFree) {
      SplitDiskFree = new QSplitter(Qt::Horizontal, this);
      auto* line = new TResultChartPane(SplitDiskFree);
      auto* piePane = new QWidget(SplitDiskFree);
      auto* pieLayout = new QVBoxLayout(piePane);
      pieLayout->setContentsMargins(0, 0, 0, 0);
      pieLayout->setSpacing(2);
      auto* pieChart = new QChart;
      pieChart->setBackgroundBrush(Qt::white);
      pieChart->setBackgroundPen(QPen(ChartColour(core::kSilverColour)));
      // The slices' labels are in the legend below, so no width of the pane cuts them.
      pieChart->legend()->setVisible(false);
      DiskPie = new QChartView(pieChart, piePane);
      DiskPie->setRenderHint(QPainter::Antialiasing);
      DiskPieLegend = new QLabel(piePane);
      DiskPieLegend->setAlignment(Qt::AlignCenter);
      DiskPieLegend->setWordWrap(true);
      DiskPieLegend->setTextFormat(Qt::RichText);
      pieLayout->addWidget(DiskPie, 1);
      pieLayout->addWidget(DiskPieLegend);
      SplitDiskFree->addWidget(line);
      SplitDiskFree->addWidget(piePane);
      addWidget(SplitDiskFree);
      // The line pane sits in the splitter rather than in the stack, but Panes still maps the disk
      // page to it, so Pane, ShowChart and ExpectDrawing reach it.
      Panes[static_cast<std::size_t>(page)] = line;
    } else {
      Panes[static_cast<std::size_t>(page)] = new TResultChartPane(this);
      addWidget(Panes[static_cast<std::size_t>(page)]);
    }
  }
  setCurrentIndex(core::ChartPageNoResults);
}

TResultChartPane* TResultCharts::Pane(int32_t page) const {
  // Out-of-range numbers give nullptr, and so does the no-results page, whose slot is never
  // filled.
  return page >= 0 && page < core::ChartPageCount ? Panes[static_cast<std::size_t>(page)] : nullptr;
}

QChartView* TResultCharts::ChartView(int32_t page) const {
  TResultChartPane* pane = Pane(page);
  return pane != nullptr ? pane->View() : nullptr;
}

void TResultCharts::ShowNoResults(const QString& text) {
  NoResults->SetWholeText(LabelText(text));
  setCurrentIndex(core::ChartPageNoResults);
}

void TResultCharts::ShowNoResultsAfterDelete(const std::string& deletedJobName) {
  const QString aboutTheJob = LabelText(QString::fromStdString(core::NoResultsText(deletedJobName)));
  const QString shown = NoResults->WholeText();
  // Example: the page in front names job A and job B is deleted, so it keeps A's text; had it
  // named B, or had another page been in front, the design text replaces it.
  const bool keep = currentIndex() == core::ChartPageNoResults && !shown.isEmpty() && shown != aboutTheJob;
  ShowNoResults(keep ? shown : QString::fromUtf8(core::kNoResultsDesignText));
}

void TResultCharts::ExpectDrawing(int32_t jobId, int32_t days) {
  // A repeat of the same job and range keeps the drawing, so it does not go blank while the answer
  // is awaited.
  if (jobId == ExpectedJobId && days == ExpectedDays) return;
  ExpectedJobId = jobId;
  ExpectedDays = days;
  // On the disk page this clears its line pane too, since the stack index equals the page number;
  // the pie is cleared separately below.
  if (TResultChartPane* shown = Pane(currentIndex())) shown->Clear();
  if (currentIndex() == core::ChartPageDiskFree) {
    DiskPie->chart()->removeAllSeries();
    DiskPie->chart()->setTitle(QString());
    DiskPieLegend->clear();
  }
  if (currentIndex() == core::ChartPageNoResults) NoResults->Clear();
}

// Example: a widget 500 pixels wide gives 390, and one narrower than 110 gives 0.
int TResultCharts::PlotWidth() const { return std::max(width() - kAxisAllowance, 0); }

void TResultCharts::ShowChart(const core::TChartData& data) {
  TResultChartPane* pane = Pane(data.Page);
  // Data for the no-results page or an unknown page is dropped without changing the page shown.
  if (pane == nullptr) return;
  setCurrentIndex(data.Page);
  // A chart not shown before has no plot area yet; the pane's size stands in for it.
  pane->Show(data, std::max<qreal>(pane->width() - kAxisAllowance, 100), std::max<qreal>(pane->height() - kAxisAllowance, 60));
  // The pie is drawn only when the data carries one; otherwise the pie already there stays unless
  // ExpectDrawing cleared it.
  if (data.Pie) ShowPie(*data.Pie);
}

void TResultCharts::ShowPie(const core::TPieData& pie) {
  QChart* chart = DiskPie->chart();
  // The previous slices go first, so repeated calls never draw two pies over each other.
  chart->removeAllSeries();
  chart->setVisible(true);
  auto* series = new QPieSeries;
  series->setName(QString::fromStdString(pie.Title));
  QStringList legend;
  for (const core::TPieSlice& data : pie.Slices) {
    auto* slice = series->append(QString::fromStdString(data.Label), data.Value);
    slice->setBrush(ChartColour(data.Colour));
    slice->setBorderColor(ChartColour(core::kSilverColour));
    // Slice labels stay hidden; the legend entry uses the slice's own label text, so the legend
    // and the slices always agree.
    slice->setLabelVisible(false);
    legend << LegendEntry(ChartColour(data.Colour), slice->label());
  }
  chart->addSeries(series);
  chart->setTitle(QString::fromStdString(pie.Title));
  DiskPieLegend->setText(legend.join(QStringLiteral("<br>")));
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
    // days is copied into the lambda, so each action reports its own range; the buttons are pushed
    // before the signal, so a receiver calling PushedDays already sees the new one.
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
  // Polishing first applies the style's sizes, so the two size hints below measure the buttons as
  // they will be drawn.
  ensurePolished();
  SetButtonStyle(Qt::ToolButtonTextOnly);
  // The bar never gets narrower than its captions alone, so no button is ever out of reach.
  setMinimumWidth(layout->sizeHint().width());
  SetButtonStyle(Qt::ToolButtonTextBesideIcon);
  // resizeEvent compares the bar's width with this to choose between captions with icons and
  // captions alone.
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
  // Actions and buttons share their index, so the slot of the matching action gives its button;
  // nullptr when no action holds those days.
  for (std::size_t i = 0; i < Actions.size(); ++i)
    if (Actions[i]->data().toInt() == days) return Buttons[i];
  return nullptr;
}

}  // namespace harlune::ui
