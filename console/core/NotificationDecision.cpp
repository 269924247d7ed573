/*
 * Decides, from the job as it stood before an answer, whether users are told and when a lasting
 * failure is told again. RenotifyDue serves both NotificationDue and SetRenotifyTime. Call
 * NotificationDue before SetRenotifyTime, because a moved RenotifyOnFailureTime would hide a
 * re-notification that was due.
 */
#include "console/core/NotificationDecision.h"

#include <chrono>

#include "console/core/TimeHasCome.h"
#include "console/model/LocalInstant.h"

namespace harlune::core {

namespace {

// The setting counts whole minutes, so 30 gives a 30-minute gap.
std::chrono::minutes RenotifyInterval(const model::THLJob& job) {
  return std::chrono::minutes(job.RenotifyOnFailureEvery);
}

}  // namespace

bool RenotifyDue(const model::THLJob& job, model::TInstant now) {
  if (job.LastResultSuccess || !job.RenotifyOnFailure || job.RenotifyOnFailureTime == model::kNoRenotifyTime)
    return false;
  // The instant is rebuilt from the remembered instant and the local time, which SetRenotifyTime
  // always stores together.
  return TimeHasCome(model::InstantOf(job.RenotifyInstant, job.RenotifyOnFailureTime), now, RenotifyInterval(job));
}

bool NotificationDue(const model::THLJob& job, bool success, model::TInstant now) {
  if (!job.NotifyOnFailure) return false;
  // A job that never ran (zero LastRunTime) is told of its first answer, success or failure.
  return success != job.LastResultSuccess || RenotifyDue(job, now) || job.LastRunTime == model::kZeroDateTime;
}

void SetRenotifyTime(model::THLJob& job, bool success, model::TInstant now) {
  if (!job.NotifyOnFailure || !job.RenotifyOnFailure) return;
  const bool changed = success != job.LastResultSuccess;
  const bool renotified = !success && RenotifyDue(job, now);
  const bool firstFailure = !success && job.LastRunTime == model::kZeroDateTime;
  // A lasting success, or a lasting failure whose time has not come, keeps its pending time.
  if (!changed && !renotified && !firstFailure) return;
  const model::TLocalInstant at = model::LocalInstantOf(now + RenotifyInterval(job));
  job.RenotifyOnFailureTime = at.Local;
  job.RenotifyInstant = at;
}

}  // namespace harlune::core
