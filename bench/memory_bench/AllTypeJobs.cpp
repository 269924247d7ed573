/*
 * Builds the memory bench's job load: a fixed list of the 15 job types that have an agent command,
 * a switch that points a job of each type at its target in TJobTargets, and AddAllTypeJobs, which
 * stores the jobs by cycling through the types and agents, reloads the job list and stores the
 * default alarm rule of each loaded job. The type list is built once, on its first call, and its
 * order sets the order of the cycle.
 */
#include "bench/memory_bench/AllTypeJobs.h"

#include <stdexcept>

#include "console/core/DefaultAlarmRule.h"
#include "console/core/JobDialogRules.h"
#include "console/model/DisplayHelpers.h"
#include "console/model/HLAdminCB.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace jt = protocol::jobtype;

const std::vector<int32_t>& AnsweredJobTypes() {
  static const std::vector<int32_t> types{
      jt::Ping,     jt::FileExists,     jt::FileDoesntExist, jt::FolderSize,      jt::DiskFree,
      jt::FileSize, jt::CPUUseage,      jt::MemoryUseage,    jt::Uptime,          jt::FileAge,
      jt::Website,  jt::AgentHeartBeat, jt::ServiceRunning,  jt::HotfixInstalled, jt::ProcessRunning};
  return types;
}

namespace {

model::THLJob JobOf(int32_t type, const std::string& agent, const TJobTargets& targets) {
  model::THLJob job;
  job.JobType = type;
  job.Agent = agent;
  switch (type) {
    case jt::Ping:
      // Ping checks the agent's own address, with one attempt.
      job.IPAddress = agent;
      job.PingAttempts = 1;
      break;
    case jt::FileExists:
    case jt::FileSize:
    case jt::FileAge: job.Filename = targets.PresentFile; break;
    case jt::FileDoesntExist: job.Filename = targets.MissingFile; break;
    case jt::FolderSize: job.Folder = targets.Folder; break;
    // DiskFree is the only type whose target is fixed: drive c.
    case jt::DiskFree: job.DiskDriveI = model::DriveLetterToNumber("c"); break;
    case jt::Website: job.Website = targets.Website; break;
    case jt::ServiceRunning: job.HLService = "HlAgent"; break;
    case jt::HotfixInstalled: job.HotfixNum = "libc6"; break;
    case jt::ProcessRunning: job.Filename = targets.Process; break;
    // The types not named here, the agent heartbeat among them, need no target.
    default: break;
  }
  return job;
}

}  // namespace

int32_t AddAllTypeJobs(model::TDBInterface& db, const TJobTargets& targets, int count, int32_t seconds) {
  const std::vector<int32_t>& types = AnsweredJobTypes();
  const int typeCount = static_cast<int>(types.size());
  const int agentCount = static_cast<int>(targets.Agents.size());
  // The extra typeCount jobs go to the agent that is down, one of each type.
  const int all = count + typeCount;
  for (int i = 0; i < all; ++i) {
    // Each round through the types moves on by one agent, so every type runs on every agent.
    const std::string& agent =
        i >= count ? targets.DownAgent : targets.Agents[static_cast<std::size_t>((i / typeCount + i) % agentCount)];
    model::THLJob job = JobOf(types[static_cast<std::size_t>(i % typeCount)], agent, targets);
    job.Name = "job " + std::to_string(i);
    job.Selected = true;
    job.RunEveryDurationType = core::kRunEverySeconds;
    job.RunEveryXSeconds = seconds;
    db.AddJob(job);
  }
  db.LoadJobs();
  // Compares with less-than, since the list may also hold jobs that were there before.
  if (db.JobList.Count() < all) throw std::runtime_error("the jobs were not all stored");
  const model::THLAdminCB settings;
  // Every job in the reloaded list gets a default rule, including any that was there before.
  for (int32_t i = 0; i < db.JobList.Count(); ++i) {
    const model::THLJob& job = db.JobList.GetItem(i);
    model::THLAlarmRule rule;
    core::FillDefaultAlarmRule(job.JobType, job.Id, settings, rule);
    db.AddAlarmRule(rule);
  }
  // The Id at position 0 of the reloaded list.
  return db.JobList.GetItem(0).Id;
}

}  // namespace harlune::bench
