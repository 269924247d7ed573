#pragma once

#include "console/model/HLAction.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLActionList = THLList<THLAction>;

}  // namespace harlune::model
