#pragma once
// The handling of one job answer on the main thread: the result row, the alarm test, the
// notification decision, the job's last result and next run, and the redraws the view needs.

#include <cstdint>
#include <functional>
#include <optional>

#include "console/core/PostedRecords.h"
#include "console/model/DateTime.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLJob.h"
#include "console/model/HLResult.h"

namespace harlune::model {
class TDBInterface;
}

namespace harlune::core {

class TLogList;

// What the handler needs from the main window; the window implements it.
class TJobResultView {
 public:
  virtual ~TJobResultView() = default;
  virtual void AddJobsToListView(const model::THLJob& job) = 0;  // redraws the job's row
  virtual void DisplayAlarms() = 0;
  virtual void DrawResultsGraphs(int32_t jobId) = 0;
  // A result row was stored (before the redraw of its job's charts).
  virtual void ResultStored(const model::THLResult& /*result*/) {}
  virtual int32_t SelectedJobId() const = 0;  // -1 for none
};

class TJobResultHandler {
 public:
  using TClock = std::function<model::TDateTime()>;

  TJobResultHandler(model::TDBInterface& db, TClock clock, TLogList& log, TJobResultView& view);

  // Handles one answer. An answer without its type's value stores nothing but moves the job's
  // next run on by its interval. A result or notification the database could not store gets a
  // log line naming the job. Database and view errors pass on to the caller; the steps after the
  // failing one do not run, and an alarm whose storing failed leaves the cached alarm list again.
  void HandleJobResult(const TJobResultRec& rec);

 private:
  std::optional<model::THLAlarmRule> FirstRuleOfJob(int32_t jobId);
  void MoveNextRunOn(const TJobResultRec& rec, model::TDateTime now);
  void StoreResultAndTestAlarm(const TJobResultRec& rec, const std::optional<model::THLAlarmRule>& rule,
                               model::TDateTime now);
  void RaiseAlarm(int32_t jobId, const std::string& info);
  void UpdateJob(const TJobResultRec& rec, bool success, model::TDateTime now);

  model::TDBInterface& DB;
  TClock Clock;
  TLogList& Log;
  TJobResultView& View;
};

}  // namespace harlune::core
