/*
 * Decides from the cached jobs when a job runs, whether its agent may be asked, and where its
 * command goes.
 */
#include "console/core/JobSchedule.h"

#include "console/core/NextRun.h"
#include "console/core/TimeHasCome.h"
#include "console/model/AsciiCase.h"
#include "protocol/Protocol.h"

namespace harlune::core {

bool IsJobDue(const model::THLJob& job, model::TInstant now) {
  // Running equal to 1 holds the job back even when RunNow is set.
  if (!(job.Selected || job.RunNow) || job.Running == 1) return false;
  return TimeHasCome(NextRunAt(job), now, LongestWait(job));
}

bool AgentIsResponding(const model::THLJobList& jobs, const model::THLJob& job) {
  const std::string agent = model::UpperAsciiLetters(job.Agent);
  for (const model::THLJob& ping : jobs) {
    if (ping.JobType != protocol::jobtype::Ping || ping.Id == job.Id) continue;
    if (ping.LastRunTime == model::kZeroDateTime || ping.LastResultSuccess) continue;
    // Case only: "srv1" matches "SRV1", but characters other than letters must match exactly.
    if (model::UpperAsciiLetters(ping.IPAddress) == agent) return false;
  }
  return true;
}

std::string CommandHost(const std::string& agentName, const std::string& thisComputerName) {
  return agentName == thisComputerName ? std::string(protocol::kLocalHost) : agentName;
}

}  // namespace harlune::core
