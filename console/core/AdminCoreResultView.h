#pragma once
// What the result handler tells the main window, passed on to the console's view.

#include "console/core/AdminCore.h"

namespace harlune::core {

class TCoreResultView final : public TJobResultView {
 public:
  TCoreResultView(TAdminCore& core, IAdminView& view) : Core(core), View(view) {}
  // The gauge follows the job's last result at once, not at the next reload.
  void AddJobsToListView(const model::THLJob& job) override {
    View.AddJobsToListView(job);
    View.UpdateJobsOKLabel();
  }
  void DisplayAlarms() override { View.DisplayAlarms(); }
  void DrawResultsGraphs(int32_t jobId) override { View.DrawResultsGraphs(jobId); }
  void ResultStored(const model::THLResult& result) override { View.ResultStored(result); }
  int32_t SelectedJobId() const override { return Core.SelectedJobId; }

 private:
  TAdminCore& Core;
  IAdminView& View;
};

}  // namespace harlune::core
