// The job scheduler: one pass over the cached jobs sends every due job to its agent, at most one
// send to the same agent each pause, the jobs of other agents in between, one send per turn of
// the event loop.

#include <algorithm>
#include <chrono>
#include <optional>

#include "console/core/AdminCore.h"
#include "console/core/AdminTexts.h"
#include "console/core/AnswerRecords.h"
#include "console/core/CommandMessages.h"
#include "console/core/JobSchedule.h"
#include "console/core/NextRun.h"

namespace harlune::core {

void TAdminCore::RunDueJobs() {
  if (JobPass) {
    JobPassRequested = true;
    return;
  }
  PauseRunTimer();
  JobPass.emplace();
  JobPass->Started = TPaceClock::now();
  JobPacer.ForgetIdleAgents(JobPass->Started);
  const model::THLJobList& jobs = DBInterface->JobList;
  JobPass->JobIds.reserve(static_cast<std::size_t>(jobs.Count()));
  for (const model::THLJob& job : jobs) JobPass->JobIds.push_back(job.Id);
  ContinueJobPass();
}

// One step of the pass: sends the queued job that may go now, if any, then looks at the jobs in
// list order until the next one may go, and continues when it may, the event loop running in
// between. A job whose agent had a send within the pause waits in the pacer while the jobs of
// other agents go out.
void TAdminCore::ContinueJobPass() {
  if (!JobPass) return;
  try {
    if (const std::optional<TPacedJob> paced = JobPacer.TakeReady(TPaceClock::now())) SendPacedJob(*paced);
    TPaceClock::time_point now = TPaceClock::now();
    const auto oneMayGo = [&] {
      const std::optional<TPaceClock::time_point> readyAt = JobPacer.NextReadyAt();
      return readyAt && *readyAt <= now;
    };
    while (!oneMayGo() && JobPass->Next < JobPass->JobIds.size()) {
      LookAtNextJob();
      now = TPaceClock::now();
    }
    if (const std::optional<TPaceClock::time_point> readyAt = JobPacer.NextReadyAt()) {
      Continue(std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(*readyAt - now)),
               &TAdminCore::ContinueJobPass);
      return;
    }
  } catch (...) {
    EndJobPass();
    throw;
  }
  EndJobPass();
}

void TAdminCore::LookAtNextJob() {
  const std::size_t position = JobPass->Next++;
  const model::THLJob* job = Closing ? nullptr : CachedJob(JobPass->JobIds[position], position);
  if (job == nullptr || !IsJobDue(*job, Options.Clock())) return;
  if (!AgentIsResponding(DBInterface->JobList, *job)) {
    SkipJob(*job);
    return;
  }
  JobPacer.Queue(CommandHost(job->Agent, ThisComputerName), {job->Id, position}, TPaceClock::now());
}

// The job is looked up and tested again: the list may have been reloaded, the job answered or its
// agent found not responding while it waited.
void TAdminCore::SendPacedJob(const TPacedJob& paced) {
  model::THLJob* job = Closing ? nullptr : CachedJob(paced.JobId, paced.Position);
  if (job == nullptr || !IsJobDue(*job, Options.Clock())) return;
  if (!AgentIsResponding(DBInterface->JobList, *job)) {
    SkipJob(*job);
    return;
  }
  if (TPaceClock::now() - JobPass->Started >= std::chrono::milliseconds(tmrRunJobs.interval())) ++JobPass->Late;
  SendJob(*job);
}

void TAdminCore::EndJobPass() {
  const int late = JobPass ? JobPass->Late : 0;
  JobPass.reset();
  JobPacer.Clear();
  if (late > 0) Log->AddLogEntry(kLogNotice, text::JobsRunLate(late));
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
  SetNextRun(copy, model::LocalInstantOf(Options.Clock() + kOneMinuteWait));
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
                 [this, jobId](messaging::Completion completion) {
                   // A command given up unsent while closing says nothing about its agent.
                   if (Closing && !completion.written) {
                     ClearRunning(jobId);
                     return;
                   }
                   TMLProfileMainCommandReady(completion);
                 });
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
