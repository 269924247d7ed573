// The job scheduler: one pass over the cached jobs sends every due job to its agent, one job
// per pause.

#include "console/core/AdminCore.h"
#include "console/core/AdminTexts.h"
#include "console/core/AnswerRecords.h"
#include "console/core/CommandMessages.h"
#include "console/core/JobSchedule.h"

namespace harlune::core {

namespace {
constexpr model::TDateTime kOneMinute = 1.0 / (24 * 60);
}

void TAdminCore::RunDueJobs() {
  if (JobPass) {
    JobPassRequested = true;
    return;
  }
  PauseRunTimer();
  JobPass.emplace();
  const model::THLJobList& jobs = DBInterface->JobList;
  JobPass->JobIds.reserve(static_cast<std::size_t>(jobs.Count()));
  for (const model::THLJob& job : jobs) JobPass->JobIds.push_back(job.Id);
  ContinueJobPass();
}

void TAdminCore::ContinueJobPass() {
  if (!JobPass) return;
  try {
    while (JobPass->Next < JobPass->JobIds.size()) {
      model::THLJob* job = Closing ? nullptr : CachedJob(JobPass->JobIds[JobPass->Next], JobPass->Next);
      if (job == nullptr || !IsJobDue(*job, Options.Clock())) {
        JobPass->Paused = false;
        ++JobPass->Next;
        continue;
      }
      if (!AgentIsResponding(DBInterface->JobList, *job)) {
        JobPass->Paused = false;
        ++JobPass->Next;
        SkipJob(*job);
        continue;
      }
      if (!JobPass->Paused) {
        // The pause before the send; the job is looked up and tested again afterwards.
        JobPass->Paused = true;
        Continue(Options.Pacing, &TAdminCore::ContinueJobPass);
        return;
      }
      JobPass->Paused = false;
      ++JobPass->Next;
      SendJob(*job);
    }
  } catch (...) {
    EndJobPass();
    throw;
  }
  EndJobPass();
}

void TAdminCore::EndJobPass() {
  JobPass.reset();
  ResumeRunTimer();
  emit JobPassFinished();
  if (JobPassRequested && !Closing) {
    JobPassRequested = false;
    RunDueJobs();
  }
}

void TAdminCore::SkipJob(const model::THLJob& job) {
  Log->AddJobLogEntry(kLogNotice, job.JobType, false, text::SkippingJob(job.Name));
  model::THLJob copy;
  DBInterface->GetJobFromList(job.Id, copy);
  copy.NextRunTime = Options.Clock() + kOneMinute;
  DBInterface->UpdateJob(copy);
  View.AddJobsToListView(copy);  // the row shows the moved next run at once
}

void TAdminCore::SendJob(const model::THLJob& job) {
  Log->AddJobLogEntry(kLogSent, job.JobType, true, job.Name);
  messaging::CommandMessage message = BuildJobCommand(job);
  const int32_t jobId = job.Id;
  const int32_t jobType = job.JobType;
  const std::string host = CommandHost(job.Agent, ThisComputerName);
  const auto timeout = std::chrono::milliseconds(static_cast<int64_t>(Settings->JobCommandTimeout) *
                                                 protocol::kMillisecondsPerSecond);
  DBInterface->SetJobRunning(jobId, true);
  try {
    Sender->Send(host, Options.AgentPort, std::move(message), timeout,
                 [this](messaging::Completion completion) { TMLProfileMainCommandReady(completion); });
  } catch (const std::exception&) {
    // Not sent: due again at the next tick; a heartbeat that cannot be sent is a failed one.
    ClearRunning(jobId);
    if (jobType == protocol::jobtype::AgentHeartBeat) PostJobResult(FailedHeartbeatResult(jobId));
  }
}

model::THLJob* TAdminCore::CachedJob(int32_t jobId, std::size_t likelyIndex) {
  model::THLJobList& jobs = DBInterface->JobList;
  // While the list is unchanged the job is where the pass found it.
  if (likelyIndex < static_cast<std::size_t>(jobs.Count())) {
    model::THLJob& likely = jobs.GetItem(static_cast<int32_t>(likelyIndex));
    if (likely.Id == jobId) return &likely;
  }
  return jobs.FindById(jobId);
}

void TAdminCore::ClearRunning(int32_t jobId) { DBInterface->SetJobRunning(jobId, false); }

}  // namespace harlune::core
