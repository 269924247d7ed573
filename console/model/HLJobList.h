#pragma once

#include "console/model/HLJob.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLJobList = THLList<THLJob>;

}  // namespace harlune::model
