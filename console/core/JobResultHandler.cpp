#include "console/core/JobResultHandler.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "console/core/AdminTexts.h"
#include "console/core/AlarmTest.h"
#include "console/core/LogList.h"
#include "console/core/NextRun.h"
#include "console/core/NotificationDecision.h"
#include "console/core/NotificationQueue.h"
#include "console/model/DBInterface.h"

namespace harlune::core {

TJobResultHandler::TJobResultHandler(model::TDBInterface& db, TClock clock, TLogList& log, TJobResultView& view)
    : DB(db), Clock(std::move(clock)), Log(log), View(view) {}

void TJobResultHandler::HandleJobResult(const TJobResultRec& rec) {
  const model::TLocalInstant now = ReadClock(Clock);
  if (ValueMissing(rec)) {
    MoveNextRunOn(rec, now.Instant);
    return;
  }
  try {
    if (StoreAnswer(rec, now)) {
      if (const int repeats = LostAnswers.Succeeded(); repeats > 0)
        Log.AddLogEntry(kLogNotice, text::AnswersNotStoredAgain(repeats));
    } else {
      AnswerLost(rec, std::string(text::kResultRowNotStored), now.Instant);
    }
  } catch (const std::exception& error) {
    AnswerLost(rec, OneLine(error.what()), now.Instant);
  }
  if (View.SelectedJobId() == rec.JobId) View.DrawResultsGraphs(rec.JobId);
}

bool TJobResultHandler::StoreAnswer(const TJobResultRec& rec, const model::TLocalInstant& now) {
  const TCheckKind kind = CheckKindOf(rec.JobType);
  if (kind == TCheckKind::Other) return true;
  const std::optional<model::THLAlarmRule> rule = FirstRuleOfJob(rec.JobId);
  const bool success = AnswerSuccess(rec, rule);
  if (kind == TCheckKind::YesNo) {
    UpdateJob(rec, success, now);
    return StoreResultAndTestAlarm(rec, rule, now.Local);
  }
  const bool stored = StoreResultAndTestAlarm(rec, rule, now.Local);
  UpdateJob(rec, success, now);
  return stored;
}

// The database did not take the answer: the cached job waits as if it had been answered (at
// least a minute), so a job is not resent at every run tick while its answers cannot be stored.
// A next run the job update already set further ahead stays.
void TJobResultHandler::AnswerLost(const TJobResultRec& rec, const std::string& reason, model::TInstant now) {
  std::string jobName;
  {
    std::lock_guard lock(DB.Lock);
    if (model::THLJob* job = DB.JobList.FindById(rec.JobId)) {
      jobName = job->Name;
      const model::TInstant earliest = now + std::max(JobInterval(*job), kOneMinuteWait);
      const model::TInstant set = NextRunAt(*job);
      if (set < earliest || set > now + LongestWait(*job)) SetNextRun(*job, model::LocalInstantOf(earliest));
    }
  }
  if (LostAnswers.Failed("answer not stored").LogFailure)
    Log.AddLogEntry(kLogNotice, text::AnswerNotStored(jobName, rec.JobId, reason));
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
void TJobResultHandler::MoveNextRunOn(const TJobResultRec& rec, model::TInstant now) {
  model::THLJob job;
  DB.GetJobFromList(rec.JobId, job);
  if (job.Id == -1) return;  // the job was deleted meanwhile
  SetNextRun(job, model::LocalInstantOf(now + JobInterval(job)));
  DB.UpdateJob(job);
  View.AddJobsToListView(job);
}

bool TJobResultHandler::StoreResultAndTestAlarm(const TJobResultRec& rec, const std::optional<model::THLAlarmRule>& rule,
                                                model::TDateTime now) {
  const model::THLResult result = MakeResultRow(rec, now);
  const bool stored = DB.AddResult(result);
  if (stored) View.ResultStored(result);
  const TAlarmTestOutcome test = TestAlarmRule(result, rule);
  if (test.Tripped && !DB.AlarmExistsForJob(rec.JobId)) RaiseAlarm(rec.JobId, test.Info);
  return stored;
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

void TJobResultHandler::UpdateJob(const TJobResultRec& rec, bool success, const model::TLocalInstant& now) {
  model::THLJob job;
  DB.GetJobFromList(rec.JobId, job);
  Log.AddJobLogEntry(kLogAnswer, rec.JobType, success, job.Name);
  const TQueueOutcome queued = NotifyOnResultChange(DB, job, success, now);
  if (queued.NotStored > 0)
    Log.AddLogEntry(kLogNotice, std::to_string(queued.NotStored) + " notification(s) of the job " + text::Quoted(job.Name) +
                                      " could not be stored");
  SetRenotifyTime(job, success, now.Instant);
  job.LastResultSuccess = success;
  job.LastRunTime = now.Local;
  SetNextRun(job, NextRunAfter(job, success, now.Instant));
  if (job.Id == -1) return;  // the job was deleted meanwhile: no row to store or redraw
  DB.UpdateJob(job);
  View.AddJobsToListView(job);
}

}  // namespace harlune::core
