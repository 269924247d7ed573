#pragma once
// The alarm rule that a new job gets at once: the failing or expected answer of a yes/no check,
// or the limit of a measuring check from the settings block's defaults, with its description.

#include <cstdint>

#include "console/model/HLAdminCB.h"
#include "console/model/HLAlarmRule.h"

namespace harlune::core {

// Sets rule.JobId for every job type, then the value and description of the job type; any other
// type gets only the JobId. Reads the defaults through the settings block's locked accessors.
void FillDefaultAlarmRule(int32_t jobType, int32_t jobId, const model::THLAdminCB& settings, model::THLAlarmRule& rule);

}  // namespace harlune::core
