#include "console/core/DefaultAlarmRule.h"

#include "console/core/JobTypeDescriptors.h"

namespace harlune::core {

void FillDefaultAlarmRule(int32_t jobType, int32_t jobId, const model::THLAdminCB& settings, model::THLAlarmRule& rule) {
  rule.JobId = jobId;
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(jobType);
  if (row == nullptr || !row->Alarm) return;
  int32_t& field = rule.*row->Alarm->RuleField;
  if (row->Limit) {
    field = (settings.*row->Limit->Default)();
    rule.Desc = LimitRuleDesc(*row->Limit, field, TRuleDescKind::Default);
  } else if (row->DefaultAnswer) {
    field = row->DefaultAnswer->Answer;
    rule.Desc = row->DefaultAnswer->Desc;
  }
  // the heartbeat and the hotfix keep their initial values; others get only the JobId
}

}  // namespace harlune::core
