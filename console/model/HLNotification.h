#pragma once
// One pending e-mail notification (table HLNotifications).

#include <cstdint>

#include "console/model/DateTime.h"

namespace harlune::model {

struct THLNotification {
  int32_t Id = -1;
  int32_t AssociatedJobType = 0;
  int32_t JobId = -1;
  int32_t UserId = -1;
  TDateTime NotificationDTime = Now();
  int32_t NotificationType = 0;
  bool SuccessfulResult = false;
};

}  // namespace harlune::model
