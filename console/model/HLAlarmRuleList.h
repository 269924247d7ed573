#pragma once

#include "console/model/HLAlarmRule.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLAlarmRuleList = THLList<THLAlarmRule>;

}  // namespace harlune::model
