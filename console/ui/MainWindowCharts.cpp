// The result charts of the selected job and the range buttons above them.
#include <QLocale>

#include <mutex>

#include "console/core/ChartData.h"
#include "console/model/HLResultList.h"
#include "console/ui/MainWindow.h"

namespace harlune::ui {

void TfrmMain::ShowNoResultsGraph() { nbGraph->ShowNoResults(QString::fromUtf8(core::kNoResultsDesignText)); }

void TfrmMain::DrawResultsGraphs(int32_t jobId) {
  if (!AdminCore->DBInterface) return;
  model::TDBInterface& db = *AdminCore->DBInterface;
  core::TChartInputs inputs;
  inputs.JobId = jobId;
  inputs.SelectedJobName = AdminCore->SelectedJobName;
  inputs.GraphRange = AdminCore->GraphRange;
  const QString separator = QLocale().decimalPoint();
  inputs.DecimalSeparator = separator.isEmpty() ? '.' : separator.front().toLatin1();
  core::TGraphPlan plan;
  {
    const std::lock_guard lock(db.Lock);
    inputs.CachedJob = core::FindCachedJob(db.JobList, jobId);
    if (!core::JobHasCharts(inputs.CachedJob)) return;  // the chart area keeps what it shows
    inputs.Rule = core::FindFirstRuleOfJob(db.AlarmRuleList, jobId);
    model::THLResultList results;
    db.LoadResults(jobId, AdminCore->GraphRange, results);
    plan = core::PlanResultCharts(inputs, results);
  }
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
