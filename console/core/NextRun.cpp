/*
 * Works out how long a job waits before its next run and stores that run on the job. The wait is
 * the job's seconds or minutes interval, or its accelerated retry after a failed yes/no check.
 * NextRunAfter adds the wait to now, SetNextRun writes both the local time and the instant, and
 * NextRunAt reads them back as one instant.
 */
#include "console/core/NextRun.h"

#include <algorithm>

#include "console/core/AlarmTest.h"

namespace harlune::core {

namespace {
constexpr int32_t kSecondsKind = 2;
}  // namespace

TWait JobInterval(const model::THLJob& job) {
  // Duration type 2 uses RunEveryXSeconds. Any other value uses RunEveryXMinutes.
  if (job.RunEveryDurationType == kSecondsKind) return std::chrono::seconds(job.RunEveryXSeconds);
  return std::chrono::minutes(job.RunEveryXMinutes);
}

namespace {
bool RetriesAccelerated(const model::THLJob& job) {
  return job.Accelerated && CheckKindOf(job.JobType) == TCheckKind::YesNo;
}
}  // namespace

TWait WaitAfterAnswer(const model::THLJob& job, bool success) {
  // After a failure, an accelerated yes/no job waits RunEveryXMinutesA taken as seconds, for
  // example 30 seconds instead of its 5-minute interval.
  if (!success && RetriesAccelerated(job)) return std::chrono::seconds(job.RunEveryXMinutesA);
  return JobInterval(job);
}

TWait LongestWait(const model::THLJob& job) {
  // The longest wait is never below kOneMinuteWait. For an accelerated yes/no job it is also never
  // below the retry wait.
  TWait longest = std::max(JobInterval(job), kOneMinuteWait);
  if (RetriesAccelerated(job)) longest = std::max<TWait>(longest, std::chrono::seconds(job.RunEveryXMinutesA));
  return longest;
}

model::TLocalInstant NextRunAfter(const model::THLJob& job, bool success, model::TInstant now) {
  return model::LocalInstantOf(now + WaitAfterAnswer(job, success));
}

void SetNextRun(model::THLJob& job, const model::TLocalInstant& nextRun) {
  job.NextRunTime = nextRun.Local;
  job.NextRunInstant = nextRun;
}

model::TInstant NextRunAt(const model::THLJob& job) { return model::InstantOf(job.NextRunInstant, job.NextRunTime); }

}  // namespace harlune::core
