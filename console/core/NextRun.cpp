#include "console/core/NextRun.h"

#include "console/core/AlarmTest.h"

namespace harlune::core {

namespace {

constexpr model::TDateTime kSecondsPerDay = 86'400.0;
constexpr model::TDateTime kMinutesPerDay = 1'440.0;
constexpr int32_t kSecondsKind = 2;

}  // namespace

model::TDateTime JobInterval(const model::THLJob& job) {
  if (job.RunEveryDurationType == kSecondsKind) return job.RunEveryXSeconds / kSecondsPerDay;
  return job.RunEveryXMinutes / kMinutesPerDay;
}

model::TDateTime NextRunTime(const model::THLJob& job, bool success, model::TDateTime now) {
  if (!success && job.Accelerated && CheckKindOf(job.JobType) == TCheckKind::YesNo)
    return now + job.RunEveryXMinutesA / kSecondsPerDay;
  return now + JobInterval(job);
}

}  // namespace harlune::core
