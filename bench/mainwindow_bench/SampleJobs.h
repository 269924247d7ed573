#pragma once
// Jobs with sample values for the pictures of the job and alarm rule dialogs: a telling name,
// the field of the job's check type and the interval, retry and notification settings filled in.

#include <cstdint>

#include "console/model/DBInterface.h"
#include "console/model/HLJob.h"

namespace harlune::bench {

// A job of the type offered in the job dialog, filled with sample values. When the database's
// job list holds a job of that type, the sample keeps its Id and agent, so that the dialogs show
// its alarm rule. Raises for a type that has no sample.
model::THLJob SampleJob(const model::TDBInterface& db, int32_t jobType);

}  // namespace harlune::bench
