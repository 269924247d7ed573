/*
 * Turns a job answer into pending notification rows: NotifyOnResultChange asks NotificationDue,
 * and QueueNotifications stores one row per cached user and counts the rows stored and refused.
 */
#include "console/core/NotificationQueue.h"

#include <mutex>
#include <vector>

#include "console/core/NotificationDecision.h"
#include "console/model/DBInterface.h"

namespace harlune::core {

TQueueOutcome QueueNotifications(model::TDBInterface& db, int32_t jobId, bool success, model::TDateTime now) {
  std::vector<int32_t> userIds;
  {
    // The lock is held only to copy the user ids, not while AddNotification runs.
    std::lock_guard lock(db.Lock);
    for (const model::THLUser& user : db.UserList) userIds.push_back(user.Id);
  }
  TQueueOutcome outcome;
  for (const int32_t userId : userIds) {
    model::THLNotification notification;
    notification.JobId = jobId;
    notification.UserId = userId;
    notification.NotificationType = 0;
    notification.SuccessfulResult = success;
    notification.NotificationDTime = now;
    // A refused row is counted and the loop goes on to the next user.
    if (db.AddNotification(notification))
      ++outcome.Queued;
    else
      ++outcome.NotStored;
  }
  return outcome;
}

TQueueOutcome NotifyOnResultChange(model::TDBInterface& db, const model::THLJob& job, bool success,
                                   const model::TLocalInstant& now) {
  if (!NotificationDue(job, success, now.Instant)) return {};
  // The rows are stamped with the local time; the instant serves only the due check.
  return QueueNotifications(db, job.Id, success, now.Local);
}

}  // namespace harlune::core
