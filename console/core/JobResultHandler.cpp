#include "console/core/JobResultHandler.h"

#include <memory>
#include <mutex>
#include <utility>

#include "console/core/AlarmTest.h"
#include "console/core/LogList.h"
#include "console/core/NextRun.h"
#include "console/core/NotificationDecision.h"
#include "console/core/NotificationQueue.h"
#include "console/model/DBInterface.h"

namespace harlune::core {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

TJobResultHandler::TJobResultHandler(model::TDBInterface& db, TClock clock, TLogList& log, TJobResultView& view)
    : DB(db), Clock(std::move(clock)), Log(log), View(view) {}

void TJobResultHandler::HandleJobResult(const TJobResultRec& rec) {
  const model::TDateTime now = Clock();
  if (ValueMissing(rec)) {
    MoveNextRunOn(rec, now);
    return;
  }
  const TCheckKind kind = CheckKindOf(rec.JobType);
  if (kind != TCheckKind::Other) {
    const std::optional<model::THLAlarmRule> rule = FirstRuleOfJob(rec.JobId);
    const bool success = AnswerSuccess(rec, rule);
    if (kind == TCheckKind::YesNo) {
      UpdateJob(rec, success, now);
      StoreResultAndTestAlarm(rec, rule, now);
    } else {
      StoreResultAndTestAlarm(rec, rule, now);
      UpdateJob(rec, success, now);
    }
  }
  if (View.SelectedJobId() == rec.JobId) View.DrawResultsGraphs(rec.JobId);
}

std::optional<model::THLAlarmRule> TJobResultHandler::FirstRuleOfJob(int32_t jobId) {
  std::lock_guard lock(DB.Lock);
  const model::THLAlarmRule* rule =
      DB.AlarmRuleList.FindFirst([jobId](const model::THLAlarmRule& cached) { return cached.JobId == jobId; });
  if (rule == nullptr) return std::nullopt;
  return *rule;
}

// An answer without a value stores nothing, but the job waits its interval before it is sent
// again, so a failing check is not resent at every run tick.
void TJobResultHandler::MoveNextRunOn(const TJobResultRec& rec, model::TDateTime now) {
  model::THLJob job;
  DB.GetJobFromList(rec.JobId, job);
  if (job.Id == -1) return;  // the job was deleted meanwhile
  job.NextRunTime = now + JobInterval(job);
  DB.UpdateJob(job);
  View.AddJobsToListView(job);
}

void TJobResultHandler::StoreResultAndTestAlarm(const TJobResultRec& rec, const std::optional<model::THLAlarmRule>& rule,
                                                model::TDateTime now) {
  const model::THLResult result = MakeResultRow(rec, now);
  if (DB.AddResult(result))
    View.ResultStored(result);
  else
    Log.AddLogEntry(kLogNotice, "The result of the job " + Quoted(DB.GetJobName(rec.JobId)) + " (Id " +
                                      std::to_string(rec.JobId) + ") could not be stored");
  const TAlarmTestOutcome test = TestAlarmRule(result, rule);
  if (test.Tripped && !DB.AlarmExistsForJob(rec.JobId)) RaiseAlarm(rec.JobId, test.Info);
}

void TJobResultHandler::RaiseAlarm(int32_t jobId, const std::string& info) {
  auto alarm = std::make_unique<model::THLAlarm>();
  alarm->JobId = jobId;
  alarm->Info = info;
  const model::THLAlarm stored = *alarm;
  int32_t index = 0;
  {
    std::lock_guard lock(DB.Lock);
    index = DB.AlarmList.Add(std::move(alarm));
  }
  try {
    // The listed alarm carries the time it was raised and its row's Id, so it shows its time and
    // can be cleared before the next reload.
    const model::THLAlarm raised = DB.AddAlarm(stored);
    std::lock_guard lock(DB.Lock);
    model::THLAlarm& listed = DB.AlarmList.GetItem(index);
    listed.Id = raised.Id;
    listed.AlarmDateTime = raised.AlarmDateTime;
    listed.HasBeenRead = raised.HasBeenRead;
  } catch (...) {
    std::lock_guard lock(DB.Lock);
    DB.AlarmList.Delete(index);
    throw;
  }
  View.DisplayAlarms();
}

void TJobResultHandler::UpdateJob(const TJobResultRec& rec, bool success, model::TDateTime now) {
  model::THLJob job;
  DB.GetJobFromList(rec.JobId, job);
  Log.AddJobLogEntry(kLogAnswer, rec.JobType, success, job.Name);
  const TQueueOutcome queued = NotifyOnResultChange(DB, job, success, now);
  if (queued.NotStored > 0)
    Log.AddLogEntry(kLogNotice, std::to_string(queued.NotStored) + " notification(s) of the job " + Quoted(job.Name) +
                                      " could not be stored");
  SetRenotifyTime(job, success, now);
  job.LastResultSuccess = success;
  job.LastRunTime = now;
  job.NextRunTime = NextRunTime(job, success, now);
  if (job.Id == -1) return;  // the job was deleted meanwhile: no row to store or redraw
  DB.UpdateJob(job);
  View.AddJobsToListView(job);
}

}  // namespace harlune::core
