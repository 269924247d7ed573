#pragma once
// When an answer makes users be told, and when a lasting failure tells them again. Every function
// sees the job as it was before the answer (its previous LastResultSuccess and LastRunTime).

#include "console/model/DateTime.h"
#include "console/model/HLJob.h"

namespace harlune::core {

// The failure lasts, re-notification is on and its time has come (TimeHasCome with the
// re-notification interval: reached, or further ahead than the console ever sets it, after the
// clock went back). A job with no re-notification pending (its time at 30 December 2099) has none
// due.
bool RenotifyDue(const model::THLJob& job, model::TInstant now);

// Notification is on, and the outcome changed, a re-notification is due or the job never ran.
bool NotificationDue(const model::THLJob& job, bool success, model::TInstant now);

// With notification and re-notification on, moves RenotifyOnFailureTime to now + the job's
// re-notification interval when the outcome changed, when this failed answer is a re-notification,
// or when it is the first answer of a job that never ran, so that a lasting failure is told again
// once per interval, also one that lasts from the first answer.
void SetRenotifyTime(model::THLJob& job, bool success, model::TInstant now);

}  // namespace harlune::core
