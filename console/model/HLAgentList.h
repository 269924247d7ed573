#pragma once

#include "console/model/HLAgent.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLAgentList = THLList<THLAgent>;

}  // namespace harlune::model
