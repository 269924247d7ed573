// TDBInterface: the jobs (HLJobs) and the job cache. The marks RunNow and Running live only in
// the cached jobs: no statement reads or writes them, and a copy out of the cache leaves them out.

#include <memory>

#include "console/model/AsciiCase.h"
#include "console/model/ColumnLimit.h"
#include "console/model/DBInterface.h"
#include "console/model/DBInterfaceRows.h"

namespace harlune::model {
namespace {

constexpr const char* kJobColumns =
    "SELECT Id,Accelerated,Agent,AgentId,AgentIdForHB,DiskDriveI,Filename,Folder,HighAlert,HotfixNum,InLiveView,"
    "IPAddress,JobType,LastResultSuccess,LastRunTime,LastSuccessfulResult,LiveViewDesc,Name,NextRunTime,"
    "NotifyOnFailure,PingAttempts,RenotifyOnFailure,RenotifyOnFailureEvery,RenotifyOnFailureTime,"
    "RunEveryDurationType,RunEveryXMinutes,RunEveryXSeconds,RunEveryXMinutesA,Selected,HLService,Website "
    "FROM HLJobs";

void ReadJob(const database::Query& query, THLJob& job) {
  TFieldCursor row(query);
  job.Id = row.Int();
  job.Accelerated = row.Flag();
  job.Agent = row.Text();
  job.AgentId = row.Int();
  job.AgentIdForHB = row.Int();
  job.DiskDriveI = row.Int();
  job.Filename = row.Text();
  job.Folder = row.Text();
  job.HighAlert = row.Flag();
  job.HotfixNum = row.Text();
  job.InLiveView = row.Flag();
  job.IPAddress = row.Text();
  job.JobType = row.Int();
  job.LastResultSuccess = row.Flag();
  job.LastRunTime = row.DateTime();
  job.LastSuccessfulResult = row.DateTime();
  job.LiveViewDesc = row.Text();
  job.Name = row.Text();
  job.NextRunTime = row.DateTime();
  job.NotifyOnFailure = row.Flag();
  job.PingAttempts = row.Int();
  job.RenotifyOnFailure = row.Flag();
  job.RenotifyOnFailureEvery = row.Int();
  job.RenotifyOnFailureTime = row.DateTime();
  job.RunEveryDurationType = row.Int();
  job.RunEveryXMinutes = row.Int();
  job.RunEveryXSeconds = row.Int();
  job.RunEveryXMinutesA = row.Int();
  job.Selected = row.Flag();
  job.HLService = row.Text();
  job.Website = row.Text();
}

// A job names its agent in a column narrower than an agent's own name.
void CheckJobAgentFits(const THLJob& job) { CheckFitsColumn("The agent name", job.Agent, kJobAgentWidth); }

// The parameters that AddJob and UpdateJob share; the run times only UpdateJob writes.
void SetJobParams(database::Query& query, const THLJob& job) {
  query.SetText("Accelerated", TDBInterface::BoolToTF(job.Accelerated));
  query.SetText("Agent", job.Agent);
  query.SetInteger("AgentId", job.AgentId);
  query.SetInteger("AgentIdForHB", job.AgentIdForHB);
  query.SetInteger("DiskDriveI", job.DiskDriveI);
  query.SetText("Filename", job.Filename);
  query.SetText("Folder", job.Folder);
  query.SetText("HighAlert", TDBInterface::BoolToTF(job.HighAlert));
  query.SetText("HotfixNum", job.HotfixNum);
  query.SetText("InLiveView", TDBInterface::BoolToTF(job.InLiveView));
  query.SetText("IPAddress", job.IPAddress);
  query.SetInteger("JobType", job.JobType);
  query.SetText("LastResultSuccess", TDBInterface::BoolToTF(job.LastResultSuccess));
  query.SetDateTime("LastSuccessfulResult", job.LastSuccessfulResult);
  query.SetText("LiveViewDesc", job.LiveViewDesc);
  query.SetText("Name", job.Name);
  query.SetText("NotifyOnFailure", TDBInterface::BoolToTF(job.NotifyOnFailure));
  query.SetInteger("PingAttempts", job.PingAttempts);
  query.SetText("RenotifyOnFailure", TDBInterface::BoolToTF(job.RenotifyOnFailure));
  query.SetInteger("RenotifyOnFailureEvery", job.RenotifyOnFailureEvery);
  query.SetDateTime("RenotifyOnFailureTime", job.RenotifyOnFailureTime);
  query.SetInteger("RunEveryDurationType", job.RunEveryDurationType);
  query.SetInteger("RunEveryXMinutes", job.RunEveryXMinutes);
  query.SetInteger("RunEveryXSeconds", job.RunEveryXSeconds);
  query.SetInteger("RunEveryXMinutesA", job.RunEveryXMinutesA);
  query.SetText("Selected", TDBInterface::BoolToTF(job.Selected));
  query.SetText("HLService", job.HLService);
  query.SetText("Website", job.Website);
}

// The first cached job, from index 0, that matches.
template <typename TMatch>
const THLJob* FirstCachedJob(const THLJobList& jobs, TMatch matches) {
  for (int32_t i = 0; i < jobs.Count(); ++i) {
    if (matches(jobs.GetItem(i))) {
      return &jobs.GetItem(i);
    }
  }
  return nullptr;
}

}  // namespace

void TDBInterface::LoadJobs() {
  const std::lock_guard guard(Lock);
  JobList.Clear();
  RunRead(std::string(kJobColumns) + " WHERE Deleted = 'F' ORDER BY Name ASCENDING", {},
          [&](const database::Query& query) {
            auto job = std::make_unique<THLJob>();
            ReadJob(query, *job);
            JobList.Add(std::move(job));
          });
}

void TDBInterface::GetJob(int32_t id, THLJob& job) {
  RunRead(std::string(kJobColumns) + " WHERE Id = " + std::to_string(id), {}, [&](const database::Query& query) {
    THLJob read = job;
    ReadJob(query, read);
    job = read;
  });
}

void TDBInterface::AddJob(const THLJob& job) {
  CheckJobAgentFits(job);
  RunChange(
      "insert into HLJobs (Accelerated,Agent,AgentId,AgentIdForHB,Deleted,DiskDriveI,Filename,Folder,HighAlert,"
      "HotfixNum,InLiveView,IPAddress,JobType,LastResultSuccess,LastSuccessfulResult,LiveViewDesc,Name,"
      "NotifyOnFailure,PingAttempts,RenotifyOnFailure,RenotifyOnFailureEvery,RenotifyOnFailureTime,"
      "RunEveryDurationType,RunEveryXMinutes,RunEveryXSeconds,RunEveryXMinutesA,Selected,HLService,Website) values "
      "(:Accelerated,:Agent,:AgentId,:AgentIdForHB,:Deleted,:DiskDriveI,:Filename,:Folder,:HighAlert,:HotfixNum,"
      ":InLiveView,:IPAddress,:JobType,:LastResultSuccess,:LastSuccessfulResult,:LiveViewDesc,:Name,"
      ":NotifyOnFailure,:PingAttempts,:RenotifyOnFailure,:RenotifyOnFailureEvery,:RenotifyOnFailureTime,"
      ":RunEveryDurationType,:RunEveryXMinutes,:RunEveryXSeconds,:RunEveryXMinutesA,:Selected,:HLService,:Website)",
      [&](database::Query& query) {
        SetJobParams(query, job);
        query.SetText("Deleted", BoolToTF(false));
      });
}

void TDBInterface::UpdateJob(const THLJob& job) {
  CheckJobAgentFits(job);
  const std::lock_guard guard(Lock);
  for (int32_t i = 0; i < JobList.Count(); ++i) {
    THLJob& cached = JobList.GetItem(i);
    if (cached.Id == job.Id) {
      CopyJob(job, cached);
      cached.RunNow = job.RunNow;
      break;
    }
  }
  RunChange(
      "UPDATE HLJobs SET Accelerated=:Accelerated,Agent=:Agent,AgentId=:AgentId,AgentIdForHB=:AgentIdForHB,"
      "DiskDriveI=:DiskDriveI,Filename=:Filename,Folder=:Folder,HighAlert=:HighAlert,HotfixNum=:HotfixNum,"
      "InLiveView=:InLiveView,IPAddress=:IPAddress,JobType=:JobType,LastResultSuccess=:LastResultSuccess,"
      "LastRunTime=:LastRunTime,LastSuccessfulResult=:LastSuccessfulResult,LiveViewDesc=:LiveViewDesc,Name=:Name,"
      "NextRunTime=:NextRunTime,NotifyOnFailure=:NotifyOnFailure,PingAttempts=:PingAttempts,"
      "RenotifyOnFailure=:RenotifyOnFailure,RenotifyOnFailureEvery=:RenotifyOnFailureEvery,"
      "RenotifyOnFailureTime=:RenotifyOnFailureTime,RunEveryDurationType=:RunEveryDurationType,"
      "RunEveryXMinutes=:RunEveryXMinutes,RunEveryXSeconds=:RunEveryXSeconds,RunEveryXMinutesA=:RunEveryXMinutesA,"
      "Selected=:Selected,HLService=:HLService,Website=:Website WHERE Id = " +
          std::to_string(job.Id),
      [&](database::Query& query) {
        SetJobParams(query, job);
        query.SetDateTime("LastRunTime", job.LastRunTime);
        query.SetDateTime("NextRunTime", job.NextRunTime);
      });
}

void TDBInterface::DeleteJob(int32_t id) {
  const std::lock_guard guard(Lock);
  const std::string jobId = std::to_string(id);
  // Every rule and alarm row of the job, also those the caches do not hold (another console's,
  // or rows added since the last load).
  RunChange("UPDATE HLAlarmRules SET Deleted = 'T' WHERE JobId = " + jobId);
  for (int32_t i = AlarmRuleList.Count() - 1; i >= 0; --i) {
    if (AlarmRuleList.GetItem(i).JobId == id) {
      AlarmRuleList.Delete(i);
    }
  }
  RunChange("UPDATE HLAlarms SET Deleted = 'T' WHERE JobId = " + jobId);
  for (int32_t i = AlarmList.Count() - 1; i >= 0; --i) {
    if (AlarmList.GetItem(i).JobId == id) {
      AlarmList.Delete(i);
    }
  }
  for (int32_t i = JobList.Count() - 1; i >= 0; --i) {
    if (JobList.GetItem(i).Id == id) {
      JobList.Delete(i);
      break;
    }
  }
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
  if (const THLJob* cached = FirstCachedJob(JobList, [&](const THLJob& j) { return j.Id == id; })) {
    CopyJob(*cached, job);
  }
}

int32_t TDBInterface::GetJobIdByName(std::string_view name) {
  const std::lock_guard guard(Lock);
  const THLJob* cached = FirstCachedJob(JobList, [&](const THLJob& j) { return j.Name == name; });
  return cached != nullptr ? cached->Id : -1;
}

bool TDBInterface::JobNameExists(std::string_view name) {
  const std::lock_guard guard(Lock);
  const std::string upperName = UpperAsciiLetters(name);
  return FirstCachedJob(JobList, [&](const THLJob& j) { return UpperAsciiLetters(j.Name) == upperName; }) != nullptr;
}

int32_t TDBInterface::GetHeartbeatJobId(int32_t agentId) {
  const std::lock_guard guard(Lock);
  const THLJob* cached = FirstCachedJob(JobList, [&](const THLJob& j) { return j.AgentIdForHB == agentId; });
  return cached != nullptr ? cached->Id : -1;
}

std::string TDBInterface::GetJobName(int32_t id) {
  const std::lock_guard guard(Lock);
  const THLJob* cached = FirstCachedJob(JobList, [&](const THLJob& j) { return j.Id == id; });
  return cached != nullptr ? cached->Name : std::string();
}

int32_t TDBInterface::GetJobType(int32_t id) {
  const std::lock_guard guard(Lock);
  const THLJob* cached = FirstCachedJob(JobList, [&](const THLJob& j) { return j.Id == id; });
  return cached != nullptr ? cached->JobType : 0;
}

void TDBInterface::ToggleJobSelected(int32_t id) {
  const std::lock_guard guard(Lock);
  for (int32_t i = 0; i < JobList.Count(); ++i) {
    THLJob& cached = JobList.GetItem(i);
    if (cached.Id == id) {
      cached.Selected = !cached.Selected;
      SetJobSelected(id, cached.Selected);
    }
  }
}

}  // namespace harlune::model
