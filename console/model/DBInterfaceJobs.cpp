// TDBInterface: the jobs (HLJobs) and the job cache. The marks RunNow and Running live only in
// the cached jobs: no statement reads or writes them, and a copy out of the cache leaves them out.
// Every cached job knows the instants its next run and re-notification time stand for: those the
// console set, kept while the stored times are unchanged, also across a reload, or else the
// earliest instants the stored local times name.

#include <unordered_map>
#include <utility>

#include "console/model/AsciiCase.h"
#include "console/model/ColumnLimit.h"
#include "console/model/DBInterface.h"
#include "console/model/RecordFieldMaps.h"

namespace harlune::model {

const TFieldMap<THLJob>& JobFields() {
  // The run times are not inserted: a new job reads back as never run and due at once.
  static const TFieldMap<THLJob> fields("HLJobs", {
      {"Id", &THLJob::Id, kRead},
      {"Accelerated", &THLJob::Accelerated, kEvery},
      {"Agent", &THLJob::Agent, kEvery},
      {"AgentId", &THLJob::AgentId, kEvery},
      {"AgentIdForHB", &THLJob::AgentIdForHB, kEvery},
      {"Deleted", TFixedFlag{false}, kInsert},
      {"DiskDriveI", &THLJob::DiskDriveI, kEvery},
      {"Filename", &THLJob::Filename, kEvery},
      {"Folder", &THLJob::Folder, kEvery},
      {"HighAlert", &THLJob::HighAlert, kEvery},
      {"HotfixNum", &THLJob::HotfixNum, kEvery},
      {"InLiveView", &THLJob::InLiveView, kEvery},
      {"IPAddress", &THLJob::IPAddress, kEvery},
      {"JobType", &THLJob::JobType, kEvery},
      {"LastResultSuccess", &THLJob::LastResultSuccess, kEvery},
      {"LastRunTime", &THLJob::LastRunTime, kRead | kUpdate},
      {"LastSuccessfulResult", &THLJob::LastSuccessfulResult, kEvery},
      {"LiveViewDesc", &THLJob::LiveViewDesc, kEvery},
      {"Name", &THLJob::Name, kEvery},
      {"NextRunTime", &THLJob::NextRunTime, kRead | kUpdate},
      {"NotifyOnFailure", &THLJob::NotifyOnFailure, kEvery},
      {"PingAttempts", &THLJob::PingAttempts, kEvery},
      {"RenotifyOnFailure", &THLJob::RenotifyOnFailure, kEvery},
      {"RenotifyOnFailureEvery", &THLJob::RenotifyOnFailureEvery, kEvery},
      {"RenotifyOnFailureTime", &THLJob::RenotifyOnFailureTime, kEvery},
      {"RunEveryDurationType", &THLJob::RunEveryDurationType, kEvery},
      {"RunEveryXMinutes", &THLJob::RunEveryXMinutes, kEvery},
      {"RunEveryXSeconds", &THLJob::RunEveryXSeconds, kEvery},
      {"RunEveryXMinutesA", &THLJob::RunEveryXMinutesA, kEvery},
      {"Selected", &THLJob::Selected, kEvery},
      {"HLService", &THLJob::HLService, kEvery},
      {"Website", &THLJob::Website, kEvery},
  });
  return fields;
}

namespace {

// A job names its agent in a column narrower than an agent's own name.
void CheckJobAgentFits(const THLJob& job) { CheckFitsColumn("The agent name", job.Agent, ColumnWidth("HLJobs", "Agent")); }

}  // namespace

namespace {

struct TFormerInstants {
  TKnownInstant NextRun;
  TKnownInstant Renotify;
};

void KeepInstants(const TFormerInstants& former, THLJob& job) {
  job.NextRunInstant = KeptInstant(job.NextRunInstant, former.NextRun, job.NextRunTime);
  job.RenotifyInstant = KeptInstant(job.RenotifyInstant, former.Renotify, job.RenotifyOnFailureTime);
}

}  // namespace

void TDBInterface::LoadJobs() {
  const std::lock_guard guard(Lock);
  std::unordered_map<int32_t, TFormerInstants> former;
  former.reserve(static_cast<std::size_t>(JobList.Count()));
  for (const THLJob& job : JobList) former.try_emplace(job.Id, TFormerInstants{job.NextRunInstant, job.RenotifyInstant});
  LoadList(JobFields().SelectSql() + " WHERE Deleted = 'F' ORDER BY Name ASCENDING", JobFields(), JobList);
  for (THLJob& job : JobList) {
    const auto found = former.find(job.Id);
    KeepInstants(found != former.end() ? found->second : TFormerInstants{}, job);
  }
}

void TDBInterface::GetJob(int32_t id, THLJob& job) {
  RunRead(JobFields().SelectSql() + " WHERE Id = " + std::to_string(id), {}, JobFields().Into(job));
}

void TDBInterface::AddJob(const THLJob& job) {
  CheckJobAgentFits(job);
  RunChange(JobFields().InsertSql(), [&](database::Query& query) { JobFields().SetInsertParams(query, job); });
}

void TDBInterface::UpdateJob(const THLJob& job) {
  CheckJobAgentFits(job);
  const std::lock_guard guard(Lock);
  if (THLJob* cached = JobList.FindById(job.Id)) {
    const TFormerInstants former{cached->NextRunInstant, cached->RenotifyInstant};
    CopyJob(job, *cached);
    cached->RunNow = job.RunNow;
    KeepInstants(former, *cached);
  }
  RunChange(JobFields().UpdateSql(job.Id), [&](database::Query& query) { JobFields().SetUpdateParams(query, job); });
}

void TDBInterface::DeleteJob(int32_t id) {
  const std::lock_guard guard(Lock);
  const std::string jobId = std::to_string(id);
  // Every rule and alarm row of the job, also those the caches do not hold (another console's,
  // or rows added since the last load).
  RunChange("UPDATE HLAlarmRules SET Deleted = 'T' WHERE JobId = " + jobId);
  AlarmRuleList.DeleteIf([id](const THLAlarmRule& rule) { return rule.JobId == id; });
  RunChange("UPDATE HLAlarms SET Deleted = 'T' WHERE JobId = " + jobId);
  AlarmList.DeleteIf([id](const THLAlarm& alarm) { return alarm.JobId == id; });
  JobList.DeleteIf([id](const THLJob& job) { return job.Id == id; });  // Ids are unique in the cache
  RunChange("UPDATE HLJobs SET Deleted = 'T' WHERE Id = " + jobId);
}

void TDBInterface::CopyJob(const THLJob& source, THLJob& target) {
  const bool runNow = target.RunNow;
  const int32_t running = target.Running;
  target = source;
  target.RunNow = runNow;
  target.Running = running;
}

void TDBInterface::GetJobFromList(int32_t id, THLJob& job) {
  const std::lock_guard guard(Lock);
  if (const THLJob* cached = JobList.FindById(id)) {
    CopyJob(*cached, job);
  }
}

int32_t TDBInterface::GetJobIdByName(std::string_view name) {
  const std::lock_guard guard(Lock);
  const THLJob* cached = JobList.FindFirst([&](const THLJob& j) { return j.Name == name; });
  return cached != nullptr ? cached->Id : -1;
}

bool TDBInterface::JobNameExists(std::string_view name) {
  const std::lock_guard guard(Lock);
  const std::string upperName = UpperAsciiLetters(name);
  return JobList.FindFirst([&](const THLJob& j) { return UpperAsciiLetters(j.Name) == upperName; }) != nullptr;
}

int32_t TDBInterface::GetHeartbeatJobId(int32_t agentId) {
  const std::lock_guard guard(Lock);
  const THLJob* cached = JobList.FindFirst([&](const THLJob& j) { return j.AgentIdForHB == agentId; });
  return cached != nullptr ? cached->Id : -1;
}

std::string TDBInterface::GetJobName(int32_t id) {
  const std::lock_guard guard(Lock);
  const THLJob* cached = JobList.FindById(id);
  return cached != nullptr ? cached->Name : std::string();
}

int32_t TDBInterface::GetJobType(int32_t id) {
  const std::lock_guard guard(Lock);
  const THLJob* cached = JobList.FindById(id);
  return cached != nullptr ? cached->JobType : 0;
}

void TDBInterface::SetJobRunning(int32_t id, bool running) {
  const std::lock_guard guard(Lock);
  for (THLJob& cached : JobList) {
    if (cached.Id == id) cached.Running = running ? 1 : 0;
  }
}

void TDBInterface::ToggleJobSelected(int32_t id) {
  const std::lock_guard guard(Lock);
  for (THLJob& cached : JobList) {
    if (cached.Id == id) {
      cached.Selected = !cached.Selected;
      SetJobSelected(id, cached.Selected);
    }
  }
}

}  // namespace harlune::model
