#pragma once
// Storing pending notifications: one row per user for a job whose answer is to be told.

#include <cstdint>

#include "console/model/DateTime.h"
#include "console/model/HLJob.h"
#include "console/model/LocalInstant.h"

namespace harlune::model {
class TDBInterface;
}

namespace harlune::core {

struct TQueueOutcome {
  int32_t Queued = 0;     // rows stored
  int32_t NotStored = 0;  // rows the database did not take
};

// One pending notification (type 0, stamped now) per user of the cached user list, in list order,
// whether the user's e-mail is enabled or not; the notification run decides per user.
TQueueOutcome QueueNotifications(model::TDBInterface& db, int32_t jobId, bool success, model::TDateTime now);

// Queues the job's notifications when NotificationDue says so; nothing otherwise.
TQueueOutcome NotifyOnResultChange(model::TDBInterface& db, const model::THLJob& job, bool success,
                                   const model::TLocalInstant& now);

}  // namespace harlune::core
