#pragma once

#include "console/model/HLAlarm.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLAlarmList = THLList<THLAlarm>;

}  // namespace harlune::model
