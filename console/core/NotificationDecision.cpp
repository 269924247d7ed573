#include "console/core/NotificationDecision.h"

namespace harlune::core {

namespace {

constexpr model::TDateTime kMinutesPerDay = 1'440.0;
// Times count as equal to the millisecond, so "at or after" holds at the very moment that was set.
constexpr model::TDateTime kHalfMillisecond = 0.5 / 86'400'000.0;

}  // namespace

bool RenotifyDue(const model::THLJob& job, model::TDateTime now) {
  return !job.LastResultSuccess && job.RenotifyOnFailure && now + kHalfMillisecond >= job.RenotifyOnFailureTime;
}

bool NotificationDue(const model::THLJob& job, bool success, model::TDateTime now) {
  if (!job.NotifyOnFailure) return false;
  return success != job.LastResultSuccess || RenotifyDue(job, now) || job.LastRunTime == model::kZeroDateTime;
}

void SetRenotifyTime(model::THLJob& job, bool success, model::TDateTime now) {
  if (!job.NotifyOnFailure || !job.RenotifyOnFailure) return;
  const bool changed = success != job.LastResultSuccess;
  const bool renotified = !success && RenotifyDue(job, now);
  const bool firstFailure = !success && job.LastRunTime == model::kZeroDateTime;
  if (changed || renotified || firstFailure) job.RenotifyOnFailureTime = now + job.RenotifyOnFailureEvery / kMinutesPerDay;
}

}  // namespace harlune::core
