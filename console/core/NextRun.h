#pragma once
// When a job runs again after an answer, counted from the moment the answer is handled.

#include <chrono>

#include "console/model/DateTime.h"
#include "console/model/HLJob.h"
#include "console/model/LocalInstant.h"

namespace harlune::core {

using TWait = std::chrono::milliseconds;

inline constexpr TWait kOneMinuteWait = std::chrono::minutes(1);

// The job's interval: RunEveryXSeconds seconds for interval kind 2 (seconds), RunEveryXMinutes
// minutes for the minutes and hours kinds.
TWait JobInterval(const model::THLJob& job);

// The interval; a failed yes/no check (types 1, 12 to 16) of a job with Accelerated set comes back
// after RunEveryXMinutesA seconds instead.
TWait WaitAfterAnswer(const model::THLJob& job, bool success);

// The furthest ahead the console ever puts the job's next run: its interval, its accelerated
// retry, or the minute a skipped job or an answer the database did not take waits.
TWait LongestWait(const model::THLJob& job);

// now + WaitAfterAnswer, with its local time.
model::TLocalInstant NextRunAfter(const model::THLJob& job, bool success, model::TInstant now);

// Sets NextRunTime to the local time of the instant and remembers the instant with it.
void SetNextRun(model::THLJob& job, const model::TLocalInstant& nextRun);

// The instant of the job's next run.
model::TInstant NextRunAt(const model::THLJob& job);

}  // namespace harlune::core
