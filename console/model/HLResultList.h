#pragma once

#include "console/model/HLResult.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLResultList = THLList<THLResult>;

}  // namespace harlune::model
