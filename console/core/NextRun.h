#pragma once
// When a job runs again after an answer, counted from the moment the answer is handled.

#include "console/model/DateTime.h"
#include "console/model/HLJob.h"

namespace harlune::core {

// The job's interval as a date-time span: RunEveryXSeconds seconds for interval kind 2 (seconds),
// RunEveryXMinutes minutes for the minutes and hours kinds.
model::TDateTime JobInterval(const model::THLJob& job);

// now + the interval; a failed yes/no check (types 1, 12 to 16) of a job with Accelerated set comes
// back after RunEveryXMinutesA seconds instead.
model::TDateTime NextRunTime(const model::THLJob& job, bool success, model::TDateTime now);

}  // namespace harlune::core
