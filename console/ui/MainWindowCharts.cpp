// The result charts of the selected job and the range buttons above them. The results are read
// and thinned by the chart loader on its own thread; the window only draws what it hands back.
#include <QLocale>

#include <cmath>
#include <stdexcept>

#include "console/core/ChartData.h"
#include "console/model/DBInterface.h"
#include "console/ui/MainWindow.h"

namespace harlune::ui {

void TfrmMain::ShowNoResultsGraph() { nbGraph->ShowNoResults(QString::fromUtf8(core::kNoResultsDesignText)); }

core::TResultChartLoader& TfrmMain::ChartLoader() {
  if (!ResultChartLoader) {
    ResultChartLoader = std::make_unique<core::TResultChartLoader>(
        [name = ChartDatabaseProgram, clock = ChartClock] {
          auto db = std::make_unique<model::TDBInterface>(name);
          db->Clock = clock;
          db->Connect();
          return db;
        },
        [this](const core::TChartRequest& request, const core::TGraphPlan& plan) {
          // A job deleted while its drawing was made is drawn no more.
          if (AdminCore->JobType(request.JobId) != 0) ShowResultChart(plan);
        },
        [this](const std::string& message) { AdminCore->ShowException(std::runtime_error(message)); });
  }
  return *ResultChartLoader;
}

bool TfrmMain::ChartsLoading() const { return ResultChartLoader && ResultChartLoader->Busy(); }

void TfrmMain::DrawResultsGraphs(int32_t jobId) {
  std::optional<core::TChartRequest> asked = AdminCore->ChartRequestFor(jobId);
  if (!asked) return;  // the chart area keeps what it shows
  core::TChartRequest& request = *asked;
  request.Today = std::floor(ChartClock());
  const QString separator = QLocale().decimalPoint();
  request.DecimalSeparator = separator.isEmpty() ? '.' : separator.front().toLatin1();
  request.PlotWidth = nbGraph->PlotWidth();
  nbGraph->ExpectDrawing(request.JobId, request.GraphRange);
  ChartLoader().Request(std::move(request));
}

void TfrmMain::ResultStored(const model::THLResult& result) {
  if (ResultChartLoader) ResultChartLoader->ResultStored(result);
}

void TfrmMain::ShowResultChart(const core::TGraphPlan& plan) {
  switch (plan.Action) {
    case core::TGraphAction::ShowNoResults: nbGraph->ShowNoResults(QString::fromStdString(plan.NoResultsText)); break;
    case core::TGraphAction::DrawChart: nbGraph->ShowChart(*plan.Chart); break;
    case core::TGraphAction::DrawNothing: break;
  }
}

void TfrmMain::SetGraphRangeButtons(int32_t days) { tbGraph->SetGraphRangeButtons(days); }

void TfrmMain::RangeClicked(int32_t days) {
  Busy(true, [&] {
    AdminCore->GraphRange = days;
    SetGraphRangeButtons(days);
    DrawResultsGraphs(AdminCore->SelectedJobId);
  });
}

}  // namespace harlune::ui
