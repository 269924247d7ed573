#pragma once
// The handling of one job answer on the main thread: the result row, the alarm test, the
// notification decision, the job's last result and next run, and the redraws the view needs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/core/ConsoleClock.h"
#include "console/core/FailureCondenser.h"
#include "console/core/PostedRecords.h"
#include "console/model/DateTime.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLJob.h"
#include "console/model/HLResult.h"
#include "console/model/LocalInstant.h"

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
  using TClock = TConsoleClock;

  TJobResultHandler(model::TDBInterface& db, TClock clock, TLogList& log, TJobResultView& view);

  // Handles one answer. An answer without its type's value stores nothing but moves the job's
  // next run on by its interval. A notification the database could not store gets a log line
  // naming the job. An answer the database could not take (its result row refused, or a step
  // failing) is lost: the steps after the failing one do not run, an alarm whose storing failed
  // leaves the cached alarm list again, and the cached job waits its interval, at least a
  // minute, before it is sent again. Lost answers are logged condensed: the first with its
  // reason, the count of the others once an answer is stored again.
  void HandleJobResult(const TJobResultRec& rec);

 private:
  // The steps of an answer with its value; false when the result row was refused.
  bool StoreAnswer(const TJobResultRec& rec, const model::TLocalInstant& now);
  void AnswerLost(const TJobResultRec& rec, const std::string& reason, model::TInstant now);
  std::optional<model::THLAlarmRule> FirstRuleOfJob(int32_t jobId);
  void MoveNextRunOn(const TJobResultRec& rec, model::TInstant now);
  bool StoreResultAndTestAlarm(const TJobResultRec& rec, const std::optional<model::THLAlarmRule>& rule,
                               model::TDateTime now);
  void RaiseAlarm(int32_t jobId, const std::string& info);
  void UpdateJob(const TJobResultRec& rec, bool success, const model::TLocalInstant& now);

  model::TDBInterface& DB;
  TClock Clock;
  TLogList& Log;
  TJobResultView& View;
  TFailureCondenser LostAnswers;
};

}  // namespace harlune::core
