// The operations the window asks the core for: storing a new job with its default rule, adding
// a default rule, and copying what a chart needs out of the caches under their lock.

#include <mutex>

#include "console/core/AdminCore.h"
#include "console/core/ChartData.h"
#include "console/core/DefaultAlarmRule.h"

namespace harlune::core {

bool TAdminCore::StoreNewJob(const model::THLJob& job, bool selectIt) {
  if (DBInterface->JobNameExists(job.Name)) return false;
  DBInterface->AddJob(job);
  RefreshJobs();
  const int32_t jobId = DBInterface->GetJobIdByName(job.Name);  // the insert does not report the new Id
  if (selectIt) SelectJob(jobId);
  model::THLAlarmRule rule;
  FillDefaultAlarmRule(job.JobType, jobId, *Settings, rule);
  DBInterface->AddAlarmRule(rule);
  RefreshAlarmRules();
  return true;
}

bool TAdminCore::AddDefaultAlarmRule(int32_t jobId) {
  if (DBInterface->AlarmRuleExistsForJob(jobId)) return false;
  model::THLJob job;
  DBInterface->GetJob(jobId, job);
  model::THLAlarmRule rule;
  FillDefaultAlarmRule(job.JobType, jobId, *Settings, rule);
  DBInterface->AddAlarmRule(rule);
  RefreshAlarmRules();
  return true;
}

std::optional<TChartRequest> TAdminCore::ChartRequestFor(int32_t jobId) {
  if (!DBInterface) return std::nullopt;
  const std::lock_guard lock(DBInterface->Lock);
  const model::THLJob* cached = FindCachedJob(DBInterface->JobList, jobId);
  if (!JobHasCharts(cached)) return std::nullopt;
  TChartRequest request;
  request.JobId = jobId;
  request.Job = *cached;
  if (const model::THLAlarmRule* rule = FindFirstRuleOfJob(DBInterface->AlarmRuleList, jobId)) request.Rule = *rule;
  request.SelectedJobName = SelectedJobName;
  request.GraphRange = GraphRange;
  return request;
}

}  // namespace harlune::core
