#pragma once

#include "console/model/HLNotification.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLNotificationList = THLList<THLNotification>;

}  // namespace harlune::model
